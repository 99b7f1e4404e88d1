// Load and unload of the engine library.
#include <gtest/gtest.h>

#include "loaded_engine.h"

TEST(LoadedEngine, LoadsACopyWithItsFiles) {
  LoadedEngine e({{"holdout.cfg", "I=Note\r\n"}});
  EXPECT_EQ(e.files("holdout.cfg"), "I=Note\r\n");
  ASSERT_NE(e.GetKnownTypes, nullptr);
  ASSERT_NE(e.SaveFormat, nullptr);
}

TEST(LoadedEngine, EachCopyIsItsOwnModule) {
  LoadedEngine a;
  LoadedEngine b({{"sub/x", "y"}});
  EXPECT_NE(a.dir(), b.dir());
  EXPECT_NE(reinterpret_cast<void*>(a.SaveFormat), reinterpret_cast<void*>(b.SaveFormat));
  EXPECT_EQ(b.files("sub/x"), "y");
}
