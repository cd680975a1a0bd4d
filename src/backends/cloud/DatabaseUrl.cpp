#include "backends/cloud/DatabaseUrl.h"

#include <fmt/format.h>

#include <cctype>

#include "backends/cloud/KeyPath.h"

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

DatabaseLocation atFile(std::filesystem::path file, const std::filesystem::path& dataDir, std::string_view url) {
  if (file.empty()) return refuse(url, "names no file");
  if (file.is_relative()) {
    if (dataDir.empty()) return refuse(url, "is relative and there is no data folder");
    file = dataDir / file;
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
    return atFile(std::string(rest), dataDir, url);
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
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] != '%') {
        path += rest[i];
        continue;
      }
      const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
      const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
      if (high < 0 || low < 0) return refuse(url, "has a broken %-escape");
      const char decoded = static_cast<char>(high * 16 + low);
      if (static_cast<unsigned char>(decoded) < 0x20 || decoded == 0x7F) {
        return refuse(url, "escapes a control character");
      }
      path += decoded;
      i += 2;
    }
    return atFile(path, dataDir, url);
  }
  return refuse(url, "is not a file: or sqlite: address (a database server is not supported yet)");
}

}  // namespace s3d::cloud
