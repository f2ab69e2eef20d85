// The states of a job record of the job service, and the word each one is on the wire. Pure.
#pragma once

enum class Auftragsstatus { laeuft, fertig, gescheitert, abgebrochen };

constexpr const char* statusWort(Auftragsstatus s) {
  switch (s) {
    case Auftragsstatus::laeuft:
      return "running";
    case Auftragsstatus::fertig:
      return "completed";
    case Auftragsstatus::gescheitert:
      return "failed";
    case Auftragsstatus::abgebrochen:
      return "cancelled";
  }
  return "";
}
