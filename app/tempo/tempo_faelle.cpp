#include "tempo/tempo_faelle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "plattform/fehlergrund.h"

namespace tempo_faelle {

namespace {

// The whole content of the open `fd`, at most kHoechstens bytes; nothing, and the errno value in
// `fehler`, when a read fails or there is more (EFBIG).
std::optional<std::string> allesAus(int fd, int& fehler) {
  std::string text;
  size_t gelesen = 0;
  for (;;) {
    // One byte beyond the limit tells a list that is too long.
    if (gelesen == text.size()) text.resize(std::min(kHoechstens + 1, std::max<size_t>(text.size() * 2, 64u << 10)));
    const ssize_t n = ::read(fd, text.data() + gelesen, text.size() - gelesen);
    if (n < 0) {
      if (errno == EINTR) continue;
      fehler = errno;
      return std::nullopt;
    }
    if (n == 0) break;
    gelesen += static_cast<size_t>(n);
    if (gelesen > kHoechstens) {
      fehler = EFBIG;
      return std::nullopt;
    }
  }
  text.resize(gelesen);
  return text;
}

}  // namespace

std::optional<nlohmann::json> liste(const std::string& text) {
  nlohmann::json l = nlohmann::json::parse(text, nullptr, false);
  if (!l.is_array() || !std::all_of(l.begin(), l.end(), [](const nlohmann::json& f) { return f.is_object(); }))
    return std::nullopt;
  return l;
}

std::optional<std::string> lesen(const std::filesystem::path& datei, std::string& warum) {
  const std::string name = datei.string();
  const auto nichtLesbar = [&](int nummer) {
    if (nummer == EISDIR) {
      warum = "An der Stelle " + name + " liegt ein Ordner.";
    } else if (nummer == ENOENT) {
      warum = "Die Datei " + name + " gibt es nicht.";
    } else if (nummer == ENOTDIR) {
      warum = "Die Datei " + name + " gibt es nicht (" + plattform::fehlerGrund(nummer) + ").";
    } else {
      warum = "Die Schaltungen lassen sich nicht aus " + name + " lesen (" + plattform::fehlerGrund(nummer) + ").";
    }
    return std::nullopt;
  };
  // Opened as a reader that waits: a named pipe opens once its writer has.
  const int fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nichtLesbar(errno);
  struct stat info {};
  int fehler = 0;
  std::optional<std::string> text;
  if (::fstat(fd, &info) != 0) {
    fehler = errno;
  } else if (S_ISDIR(info.st_mode)) {
    fehler = EISDIR;
  } else if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kHoechstens) {
    fehler = EFBIG;
  } else {
    text = allesAus(fd, fehler);
  }
  ::close(fd);
  if (!text) return nichtLesbar(fehler);
  if (!liste(*text)) {
    warum = "Die Datei " + name + " enthält keine Liste von Schaltungen.";
    return std::nullopt;
  }
  return text;
}

}  // namespace tempo_faelle
