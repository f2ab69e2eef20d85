/*
 * Builds real folders and links with chosen modes, groups and owners and compares the answer of
 * fremdAenderbar with the exact German text expected, where "" stands for no answer. The first
 * test walks a table: each case that can run here gets a numbered folder of its own, is built
 * there, and is then asked about by its full path and again relative to the working folder. The
 * second test asks from a child process inside a user namespace, where files of other owners show
 * as the overflow user's. What a machine, its groups or its file system cannot provide is skipped
 * rather than failed, so a pass does not mean that every case ran.
 */
#include "plattform/fremd_aenderbar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/xattr.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <tuple>

#include "plattform/fremd_aenderbar_testhilfe.h"
#include "plattform/schreibschutz_testhilfe.h"
#include "plattform/temporaerer_ordner_testhilfe.h"

namespace plattform {
namespace {

namespace fs = std::filesystem;

// The bytes of an access list that lets user 1 do all in the folder, as setfacl writes them.
std::string listeFuerNutzer1() {
  std::string bytes;
  // Appends the lowest `n` bytes of `w`, least significant first, whatever the machine's own byte
  // order: wort(7, 2) adds 07 00.
  const auto wort = [&](uint32_t w, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((w >> (8 * i)) & 0xff));
  };
  wort(2, 4);  // version
  // Each entry takes 2 + 2 + 4 = 8 bytes, so the list has 4 + 5 * 8 = 44 bytes. The entries stand
  // in ascending order of their tag: owner, named user 1, owning group, mask, others. The id
  // 0xffffffff marks entries that name nobody. With 7 for owner and mask and 5 for others, the
  // folder's permission bits still read 0775 once the list is set, so the mode alone does not show
  // that user 1 may write.
  for (const auto& [art, recht, id] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
           {0x01, 7, 0xffffffff}, {0x02, 7, 1}, {0x04, 7, 0xffffffff}, {0x10, 7, 0xffffffff}, {0x20, 5, 0xffffffff}}) {
    wort(art, 2);
    wort(recht, 2);
    wort(id, 4);
  }
  return bytes;
}

// Real folders and links, each case in a folder of its own that other users may pass; the folder at fault
// named by its real path unless it is the one asked about.
TEST(FremdAenderbar, EveryFolderAndLinkOnTheWayCounts) {
  const testhilfe::TemporaererOrdner tmp("ph-fremd-aenderbar");
  // The expected texts are put together from this path, and the answers name real paths; with a
  // link left in it the two would differ.
  const fs::path ort = fs::canonical(tmp.pfad());
  ASSERT_EQ(::chmod(ort.c_str(), 0755), 0);
  // Below a folder nobody else may pass, nothing can be changed by them: where this test's folder lies so,
  // a refusal cannot be shown.
  const bool erreichbar = testhilfe::fuerAndereErreichbar(ort);
  // Both groups may be missing on a machine. The cases that need one then carry a reason in
  // `fehlt` and are skipped before their folder is built.
  const std::optional<gid_t> mitAnderen = testhilfe::gruppeMitAnderen();
  const std::optional<gid_t> nurMeine = testhilfe::gruppeNurMeine();
  std::string kannNicht;  // set by a case that this file system cannot make
  // The mode is set by chmod after creation, since the umask would take bits from it. It goes to
  // the last folder of the path only: parents created along the way keep the default mode until a
  // call of their own. A failed ASSERT in here leaves just this lambda, and the case goes on with
  // the failure recorded.
  const auto ordner = [](const fs::path& p, mode_t modus, std::optional<gid_t> gruppe = std::nullopt) {
    fs::create_directories(p);
    if (gruppe) {
      // The user id -1 leaves the owner as it is, so only the group changes.
      ASSERT_EQ(::chown(p.c_str(), static_cast<uid_t>(-1), *gruppe), 0) << p;
    }
    ASSERT_EQ(::chmod(p.c_str(), modus), 0) << p;
  };
  // lchown changes a link itself; chown would follow it and give away the folder it leads to.
  const auto niemandem = [](const fs::path& p) {
    ASSERT_EQ(::lchown(p.c_str(), testhilfe::kNiemand, testhilfe::kNiemand), 0) << p;
  };
  // One row of the table. `anlegen` builds the case, fremdAenderbar is asked about `gefragt`, and
  // its answer must equal what `grund` returns. The last two members have defaults, so that rows
  // which run everywhere can leave them out.
  struct Fall {
    const char* was;
    std::function<void(const fs::path&)> anlegen;  // in the case's own folder
    std::string gefragt;                           // below it
    // A function and not a text, because many reasons name a path in the case's folder, which is
    // known only once the loop has made it.
    std::function<std::string(const fs::path&)> grund;  // "" for nothing
    bool nurRoot = false;                          // only root can give a folder or link to another user
    const char* fehlt = nullptr;                   // what this machine lacks for the case
  };
  // Null when the group was found, so that the pointer is both the condition for skipping and the
  // words printed for it.
  const char* ohneAndere = mitAnderen ? nullptr : "no group of this user holds another user";
  const char* ohnePrivate = nurMeine ? nullptr : "this user's group is not theirs alone";
  // Makes the `grund` for a folder others may write to. With an empty `wo` the text names no path,
  // as expected when the folder at fault is the one asked about; otherwise the path below the
  // case's folder is put in quotes.
  const auto schreiben = [](const char* wo) {
    return [wo](const fs::path& f) {
      return "andere Benutzer dürfen in den Ordner" + (*wo ? " „" + (f / wo).string() + "“" : std::string()) +
             " schreiben";
    };
  };
  const auto kein = [](const fs::path&) { return std::string(); };
  // Neighbouring rows often differ in one thing only, so that the pair shows what decides. Mode
  // 0777 is refused but 01777 is not, since in a sticky folder others cannot rename or remove
  // entries that are not theirs. Likewise 0777 below a folder of mode 0700 is accepted, but below
  // one of mode 0711 it is refused, because passing needs no right to read.
  const std::vector<Fall> faelle = {
      {"private", [&](const fs::path& f) { ordner(f / "a", 0700); }, "a", kein},
      {"open to all with the sticky bit, as /tmp", [&](const fs::path& f) { ordner(f / "a", 01777); }, "a", kein},
      {"read by all", [&](const fs::path& f) { ordner(f / "a", 0755); }, "a/", kein},
      {"open to all", [&](const fs::path& f) { ordner(f / "a", 0777); }, "a",
       [](const fs::path&) { return "andere Benutzer dürfen in den Ordner schreiben"; }},
      {"the group's, set-group-ID, another user in the group",
       [&](const fs::path& f) { ordner(f / "a", 02775, mitAnderen); }, "a", schreiben(""), false, ohneAndere},
      {"the group's, a private group as with the umask 002", [&](const fs::path& f) { ordner(f / "a", 0775, nurMeine); },
       "a", kein, false, ohnePrivate},
      {"a private group's, set-group-ID, with a list that lets another user write",
       [&](const fs::path& f) {
         // Group and permission bits are those of the row before, which expects no reason; the
         // access list added next is what has to turn the answer.
         ordner(f / "a", 02775, nurMeine);
         const std::string liste = listeFuerNutzer1();
         // A file system without access lists refuses this call. The case is then skipped, since
         // without the list the folder would be a private one and the expected refusal wrong.
         if (::setxattr((f / "a").c_str(), "system.posix_acl_access", liste.data(), liste.size(), 0) != 0)
           kannNicht = std::string("no access list here: ") + std::strerror(errno);
       },
       "a", schreiben(""), false, ohnePrivate},
      {"open to all in a folder nobody else may pass", [&](const fs::path& f) { ordner(f / "zu", 0700); ordner(f / "zu/a", 0777); },
       "zu/a", kein},
      {"a private folder in an open one in a folder nobody else may pass",
       [&](const fs::path& f) { ordner(f / "zu/offen/b", 0700); ordner(f / "zu/offen", 0777); ordner(f / "zu", 0700); },
       "zu/offen/b", kein},
      {"open to all in a folder others may pass without reading",
       [&](const fs::path& f) { ordner(f / "zu", 0711); ordner(f / "zu/a", 0777); }, "zu/a", schreiben("")},
      {"open to all in a folder that only a private group may pass",
       [&](const fs::path& f) { ordner(f / "zu", 0750, nurMeine); ordner(f / "zu/a", 0777); }, "zu/a", kein, false,
       ohnePrivate},
      {"open to all in a folder that a group with another user may pass",
       [&](const fs::path& f) { ordner(f / "zu", 0750, mitAnderen); ordner(f / "zu/a", 0777); }, "zu/a", schreiben(""),
       false, ohneAndere},
      {"an own link from a closed folder to an open one",
       [&](const fs::path& f) { ordner(f / "zu", 0700); ordner(f / "offen", 0777);
                                // The closed folder keeps others from the link but not from its
                                // target, which they reach by its own path. So the target is the
                                // folder named.
                                fs::create_directory_symlink(f / "offen", f / "zu/a"); },
       "zu/a", [](const fs::path& f) { return "andere Benutzer dürfen in den Ordner „" + (f / "offen").string() + "“ schreiben"; }},
      {"a private folder in an open one", [&](const fs::path& f) { ordner(f / "a", 0777); ordner(f / "a/b", 0700); },
       "a/b", [](const fs::path& f) { return "andere Benutzer dürfen in den Ordner „" + (f / "a").string() + "“ schreiben"; }},
      {"a private folder in a sticky one", [&](const fs::path& f) { ordner(f / "a", 01777); ordner(f / "a/b", 0700); },
       "a/b", kein},
      {"an own link to an open folder",
       [&](const fs::path& f) { ordner(f / "ziel", 0777); fs::create_directory_symlink(f / "ziel", f / "a"); }, "a",
       [](const fs::path& f) { return "andere Benutzer dürfen in den Ordner „" + (f / "ziel").string() + "“ schreiben"; }},
      {"an own link from an open folder to a private one",
       [&](const fs::path& f) { ordner(f / "ziel", 0700); ordner(f / "offen", 0777);
                                // A relative target counts from the folder that holds the link:
                                // offen/../ziel is `ziel` in the case's folder. The target is
                                // private, yet whoever can write in `offen` can put another link
                                // in this one's place.
                                fs::create_directory_symlink("../ziel", f / "offen" / "a"); },
       "offen/a",
       [](const fs::path& f) { return "andere Benutzer dürfen in den Ordner „" + (f / "offen").string() + "“ schreiben"; }},
      {"an own relative link to a private folder up the way",
       [&](const fs::path& f) { ordner(f / "b/c", 0700); ordner(f / "ziel", 0700);
                                // From b/c the two steps up lead to the case's own folder and then
                                // to its `ziel`, so the walk has to go back up and not only down.
                                fs::create_directory_symlink("../../ziel", f / "b/c/a"); },
       "b/c/a", kein},
      {"a link into an open folder's private one",
       [&](const fs::path& f) { ordner(f / "offen/ziel", 0700); ::chmod((f / "offen").c_str(), 0777);
                                // Neither the link's place nor the final folder is at fault here,
                                // but a folder that only the link's target passes through.
                                fs::create_directory_symlink(f / "offen/ziel", f / "a"); },
       "a", [](const fs::path& f) { return "andere Benutzer dürfen in den Ordner „" + (f / "offen").string() + "“ schreiben"; }},
      {"a file", [&](const fs::path& f) { std::ofstream(f / "a") << "x"; }, "a",
       [](const fs::path&) { return "an dieser Stelle liegt kein Ordner"; }},
      {"not there", [](const fs::path&) {}, "a/b", [](const fs::path&) { return "Ordner nicht vorhanden"; }},
      {"another user's folder", [&](const fs::path& f) { ordner(f / "a", 0700); niemandem(f / "a"); }, "a",
       [](const fs::path&) { return "der Ordner gehört einem anderen Benutzer"; }, true},
      {"another user's sticky folder", [&](const fs::path& f) { ordner(f / "a", 01777); niemandem(f / "a"); }, "a",
       [](const fs::path&) { return "der Ordner gehört einem anderen Benutzer"; }, true},
      {"a private folder in another user's",
       [&](const fs::path& f) { ordner(f / "a/b", 0700); ::chmod((f / "a").c_str(), 0755); niemandem(f / "a"); }, "a/b",
       [](const fs::path& f) { return "der Ordner „" + (f / "a").string() + "“ gehört einem anderen Benutzer"; }, true},
      {"another user's link to a private folder",
       [&](const fs::path& f) { ordner(f / "ziel", 0700); fs::create_directory_symlink(f / "ziel", f / "a");
                                // Only the link changes hands and `ziel` stays the user's own. As
                                // the link is the very entry asked about, the text names no path.
                                niemandem(f / "a"); }, "a",
       [](const fs::path&) { return "eine Verknüpfung eines anderen Benutzers"; }, true},
      {"another user's link on the way",
       [&](const fs::path& f) { ordner(f / "ziel/b", 0700); fs::create_directory_symlink(f / "ziel", f / "a");
                                // Here the foreign link is followed by a further name, so the text
                                // has to say which link on the way is meant.
                                niemandem(f / "a"); }, "a/b",
       [](const fs::path& f) { return "die Verknüpfung „" + (f / "a").string() + "“ gehört einem anderen Benutzer"; }, true},
  };
  for (size_t i = 0; i < faelle.size(); ++i) {
    const Fall& f = faelle[i];
    SCOPED_TRACE(f.was);
    // These rows are passed over without a printed line when the test does not run as root.
    if (f.nurRoot && ::geteuid() != 0) continue;
    // Checked before anything is built: `ordner` takes a missing group as "leave it", and the row
    // would test another folder than it says. GTEST_SKIP would end the whole test, so a line is
    // printed and the loop goes on.
    if (f.fehlt) {
      std::cout << "[ SKIPPED  ] " << f.was << ": " << f.fehlt << "\n";
      continue;
    }
    const fs::path fall = ort / std::to_string(i);
    fs::create_directory(fall);
    // Undoes the umask: with 077 the case's folder would be closed to others and hide the faults
    // built below it.
    ASSERT_EQ(::chmod(fall.c_str(), 0755), 0);
    // A text left from an earlier case would skip every case after it.
    kannNicht.clear();
    f.anlegen(fall);
    if (!kannNicht.empty()) {
      std::cout << "[ SKIPPED  ] " << f.was << ": " << kannNicht << "\n";
      continue;
    }
    const std::string grund = f.grund(fall);
    // Only refusals about writing depend on others getting here. Rows that expect nothing, a
    // foreign owner or no folder at all are still checked.
    if (!erreichbar && grund.find("schreiben") != std::string::npos) {
      std::cout << "[ SKIPPED  ] " << f.was << ": other users cannot reach " << ort << "\n";
      continue;
    }
    EXPECT_EQ(fremdAenderbar(fall / f.gefragt).value_or(""), grund);
    // The same asked relative to the working folder.
    const fs::path vorher = fs::current_path();
    // The expected reason stays the one with full paths, so a relative question must also be
    // answered with them. The working folder belongs to the whole process and is put back before
    // the next case.
    fs::current_path(fall);
    EXPECT_EQ(fremdAenderbar(f.gefragt).value_or(""), grund);
    fs::current_path(vorher);
  }
  // The root folder and the system's temporary folder, as every system has them.
  EXPECT_EQ(fremdAenderbar("/"), std::nullopt);
  struct stat st {};
  // Checked only where /tmp is root's with exactly the mode 01777; a machine that has it otherwise
  // says nothing about the rule.
  if (::stat("/tmp", &st) == 0 && (st.st_mode & 07777) == 01777 && st.st_uid == 0) {
    EXPECT_EQ(fremdAenderbar("/tmp"), std::nullopt);
  }
}

// In a user namespace that maps only the user, as sandboxes make them, the system's folders show as the
// overflow user's ("nobody"): they are the host's, as root's outside, and a folder of the user's own in the
// temporary folder is still theirs alone; one open to all there still is not.
TEST(FremdAenderbar, TheSystemsFoldersInASandboxThatMapsOnlyTheUser) {
  const testhilfe::TemporaererOrdner tmp("ph-fremd-sandkasten");
  const fs::path ort = fs::canonical(tmp.pfad());
  // Asks about the parent, as the test's own folder gets its passable mode only further down.
  if (!testhilfe::fuerAndereErreichbar(ort.parent_path()))
    GTEST_SKIP() << "the sandbox's user cannot reach " << ort.parent_path();
  // A trial with no work in it: an answer here means that the sandbox could not be entered, which
  // skips the test instead of counting as a wrong result later.
  if (testhilfe::imKind(testhilfe::inSandkasten, [] { return std::nullopt; }, std::chrono::minutes(1)))
    GTEST_SKIP() << "no user namespace of a user's own for a child of this process (the system refuses "
                    "unshare --user --map-current-user, or a sanitizer's thread runs in the child)";
  ASSERT_EQ(::chmod(ort.c_str(), 0755), 0);
  fs::create_directory(ort / "meins");
  fs::create_directory(ort / "offen");
  ASSERT_EQ(::chmod((ort / "offen").c_str(), 0777), 0);
  if (::geteuid() == 0) {
    // Run as root, the child becomes kSandkastenNutzer, so `meins` must belong to that user
    // beforehand. `offen` stays root's, and the expected text is still the one about writing.
    ASSERT_EQ(::chown((ort / "meins").c_str(), testhilfe::kSandkastenNutzer, testhilfe::kSandkastenNutzer), 0);
  }
  const std::optional<std::string> abweichung = testhilfe::imKind(
      testhilfe::inSandkasten,
      [&]() -> std::optional<std::string> {
        // Gathers every mismatch into one text for the parent; a failed EXPECT in the child would
        // be recorded in the child's memory alone.
        std::string abweichend;
        struct stat st {};
        // Makes sure of the premise: if the root folder showed as the user's own, the cases below
        // would prove nothing about the overflow user.
        if (::stat("/", &st) != 0 || st.st_uid == ::geteuid()) return "the root folder is not shown as nobody's";
        const std::vector<std::pair<fs::path, std::string>> faelle = {
            {"/", ""}, {ort / "meins", ""}, {ort / "offen", "andere Benutzer dürfen in den Ordner schreiben"}};
        for (const auto& [ordner, erwartet] : faelle) {
          const std::string grund = fremdAenderbar(ordner).value_or("");
          if (grund != erwartet) abweichend += ordner.string() + ": \"" + grund + "\", expected \"" + erwartet + "\"; ";
        }
        if (abweichend.empty()) return std::nullopt;
        return abweichend;
      },
      std::chrono::minutes(1));
  // Compared as text, so that a failure prints which folders gave which answer.
  EXPECT_EQ(abweichung.value_or(""), "");
}

}  // namespace
}  // namespace plattform
