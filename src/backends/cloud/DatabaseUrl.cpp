#include "backends/cloud/DatabaseUrl.h"

#include <fmt/format.h>

#include <cctype>
#include <iterator>

#include "backends/analytics/FileAnalytics.h"
#include "engine/records/KeyPath.h"
#include "backends/games/GamesStore.h"
#include "backends/net/RecordsLink.h"
#include "backends/push/LocalPushService.h"
#include "engine/storage/SettingsStore.h"

namespace s3d::cloud {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

DatabaseLocation refuse(std::string_view url, std::string why) {
  DatabaseLocation l;
  l.error = fmt::format("the address '{}' {}", printablePath(url), why);
  l.describe = "refused address";
  return l;
}

// The data folder's files that belong to other parts of the program: the
// cloud tree must not be written into them (nor into their SQLite journals
// or set-aside copies, which share the name as a prefix).
bool namesOwnFile(const std::filesystem::path& relative, std::string& which) {
  const std::string first = relative.begin() != relative.end() ? relative.begin()->string() : std::string();
  for (const char* own : {storage::kSettingsFileName, games::kDatabaseFileName, analyticsfile::kFileName,
                          pushservice::kTokenFile, pushservice::kInboxFolder, net::kServerTokensFile}) {
    const std::string_view name(own);
    const bool same = first == name;
    const bool companion = first.size() > name.size() && first.compare(0, name.size(), name) == 0 &&
                           (first[name.size()] == '-' || first[name.size()] == '.');
    if (same || companion) {
      which = own;
      return true;
    }
  }
  return false;
}

// Percent escapes decoded; control characters refused (also escaped ones).
bool decodePercent(std::string_view text, std::string& out, std::string& why) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      why = "has a broken %-escape";
      return false;
    }
    const char decoded = static_cast<char>(high * 16 + low);
    if (static_cast<unsigned char>(decoded) < 0x20 || decoded == 0x7F) {
      why = "escapes a control character";
      return false;
    }
    out += decoded;
    i += 2;
  }
  return true;
}

// Where a path leads once every symbolic link along it is followed, dangling
// ones too (SQLite would create the file a dangling link names); the parts
// that do not exist yet are kept as written. Empty, with why, on a loop or
// an unreadable link.
std::filesystem::path followLinks(const std::filesystem::path& path, std::string& why) {
  std::error_code error;
  std::filesystem::path pending = std::filesystem::absolute(path, error).lexically_normal();
  if (error) {
    why = error.message();
    return {};
  }
  for (int hops = 0; hops < 40; ++hops) {
    std::filesystem::path reached = pending.root_path();
    std::filesystem::path rest;
    bool followed = false;
    for (auto part = std::next(pending.begin()); part != pending.end(); ++part) {
      if (followed) {
        rest /= *part;
        continue;
      }
      const std::filesystem::path next = reached / *part;
      if (std::filesystem::symlink_status(next, error).type() != std::filesystem::file_type::symlink) {
        reached = next;
        continue;
      }
      const std::filesystem::path target = std::filesystem::read_symlink(next, error);
      if (error) {
        why = error.message();
        return {};
      }
      reached = target.is_absolute() ? target : reached / target;
      followed = true;
    }
    if (!followed) return reached;
    pending = (rest.empty() ? reached : reached / rest).lexically_normal();
  }
  why = "too many symbolic links";
  return {};
}

// A relative path is taken inside the data folder and must stay there; an
// absolute one is the user's own choice. Neither may name a file another
// part of the program keeps in the data folder.
DatabaseLocation atFile(std::string_view encoded, const std::filesystem::path& dataDir, std::string_view url) {
  std::string decoded;
  std::string why;
  if (!decodePercent(encoded, decoded, why)) return refuse(url, why);
  if (decoded.empty()) return refuse(url, "names no file");
  if (decoded.back() == '/') return refuse(url, "names a folder, not a file");
  std::filesystem::path file(decoded);
  std::filesystem::path relative;
  if (file.is_relative()) {
    if (dataDir.empty()) return refuse(url, "is relative and there is no data folder");
    relative = file.lexically_normal();
    if (relative.empty() || relative == ".") return refuse(url, "names no file");
    if (*relative.begin() == "..") return refuse(url, "leads out of the data folder");
    file = dataDir / relative;
    // A symbolic link inside the folder may lead out of it, or onto one of
    // the program's own files: the check holds for where the path leads.
    std::string linkWhy;
    const std::filesystem::path home = followLinks(dataDir, linkWhy);
    const std::filesystem::path target = home.empty() ? home : followLinks(file, linkWhy);
    if (target.empty()) return refuse(url, fmt::format("cannot be followed inside the data folder ({})", linkWhy));
    const std::filesystem::path reached = target.lexically_relative(home);
    if (reached.empty() || *reached.begin() == "..") {
      return refuse(url, "leads out of the data folder (through a symbolic link)");
    }
    std::string own;
    if (namesOwnFile(reached, own)) {
      return refuse(url, fmt::format("names the program's own '{}' in the data folder (through a symbolic link)", own));
    }
  } else if (!dataDir.empty()) {
    relative = file.lexically_normal().lexically_relative(dataDir.lexically_normal());
    if (!relative.empty() && *relative.begin() == "..") relative.clear();  // outside: nothing of ours there
  }
  std::string own;
  if (!relative.empty() && namesOwnFile(relative, own)) {
    return refuse(url, fmt::format("names the program's own '{}' in the data folder", own));
  }
  DatabaseLocation l;
  l.usable = true;
  l.file = file.lexically_normal();
  l.describe = "sqlite:" + l.file.string();
  return l;
}

}  // namespace

DatabaseLocation resolveDatabaseUrl(std::string_view url, const std::filesystem::path& dataDir) {
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return refuse(url, "holds a control character");
  }
  if (url.empty()) {
    if (dataDir.empty()) {
      DatabaseLocation l;
      l.usable = true;
      l.inMemory = true;
      l.describe = "sqlite::memory:";
      return l;
    }
    return atFile(kDefaultDatabaseFile, dataDir, url);
  }
  if (startsWithNoCase(url, "sqlite:")) {
    std::string_view rest = url.substr(7);
    if (rest == ":memory:") {
      DatabaseLocation l;
      l.usable = true;
      l.inMemory = true;
      l.describe = "sqlite::memory:";
      return l;
    }
    if (rest.substr(0, 2) == "//") {
      // sqlite:///absolute/path, as database addresses are often written.
      rest.remove_prefix(2);
      if (rest.empty() || rest.front() != '/') return refuse(url, "names a host; only local files are supported");
    }
    return atFile(rest, dataDir, url);
  }
  if (startsWithNoCase(url, "file:")) {
    std::string_view rest = url.substr(5);
    if (rest.find_first_of("?#") != std::string_view::npos) return refuse(url, "has a query or fragment");
    if (rest.substr(0, 2) == "//") {
      rest.remove_prefix(2);
      const std::size_t slash = rest.find('/');
      const std::string_view host = rest.substr(0, slash);
      if (!host.empty() && host != "localhost") return refuse(url, "names a host; only local files are supported");
      if (slash == std::string_view::npos) return refuse(url, "names no file");
      rest = rest.substr(slash);
    }
    return atFile(rest, dataDir, url);
  }
  return refuse(url, "is not a file: or sqlite: address (a database server is not supported yet)");
}

}  // namespace s3d::cloud
