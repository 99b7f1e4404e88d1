// The files of tests/fixtures, named by their path there ("broken/x.mrc").
#pragma once

#include <string>

// The file's full path.
std::string FixturePath(const std::string& path);
// The file's bytes; a file that is not there fails the test.
std::string Fixture(const std::string& path);
