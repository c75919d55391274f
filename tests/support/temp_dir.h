// A scratch directory of a test's (or benchmark's) own, removed with it.
// Header-only: the link tests use the pty pair, which lives beside it,
// without linking the kit.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tw::test {

class TempDir {
 public:
  // Under $TMPDIR (the test runner gives each run its own), else /tmp.
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl + " failed");
    path_ = tmpl;
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A test may have taken write permission away, to see a write fail.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // A name inside it.
  std::filesystem::path operator/(const std::filesystem::path& name) const { return std::filesystem::path(path_) / name; }

 private:
  std::string path_;
};

}  // namespace tw::test
