// A fresh directory for one test, removed with everything in it at the end.
#pragma once

#include <string>

namespace platform_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void writeFile(const std::string &path, const std::string &content);
std::string readFile(const std::string &path);
// A name no other test run uses (pid and a counter).
std::string uniqueName(const std::string &stem);

} // namespace platform_test
