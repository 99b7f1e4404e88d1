/*
 * Fixtures are found under ZEB_FIXTURES_DIR. A missing file records a test failure but still
 * returns ReadBytes' empty result.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "file_bytes.h"

std::string FixturePath(const std::string& path) { return std::string(ZEB_FIXTURES_DIR) + "/" + path; }

std::string Fixture(const std::string& path) {
  const std::string full = FixturePath(path);
  EXPECT_TRUE(std::filesystem::is_regular_file(full)) << "no fixture " << path;
  return ReadBytes(full);
}
