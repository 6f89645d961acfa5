#include <gtest/gtest.h>

#include "update/release.h"

namespace velicor {
namespace {

Release releaseAt(const std::string& url) { return {"1.3", 2, WrittenUrl::parse(url).value(), {}, {}}; }

TEST(ReleaseTest, IsTrustedForWhatIsWrittenAndForWhatIsReached) {
  for (const char* url :
       {"https://velicor.example/a.dmg", "https://www.velicor.example", "https://velicor.example:8443/",
        "https://u:p@velicor.example/?q#f", "https://velicor.example?@elsewhere.example/"}) {
    EXPECT_TRUE(releaseAt(url).isTrusted()) << url;
  }
  for (const char* url :
       {"http://velicor.example/", "HTTPS://velicor.example/", "https://Velicor.example/", "/a.dmg",
        "//velicor.example/", "https:velicor.example", "https:///velicor.example",
        "https://velicor.example.elsewhere.example/", "https://velicor.example@elsewhere.example/",
        "https://elsewhere.example/#@velicor.example", "https://velicor.example:443@elsewhere.example/",
        "https://velicor。example/", "https://velicor.example./", "https://ｖelicor.example/",
        "https://[::1]/", "file:///velicor.example"}) {
    EXPECT_FALSE(releaseAt(url).isTrusted()) << url;
  }
  for (const char* url : {"", "https://velicor%2Eexample/", "https://velicor.example\\@elsewhere.example/",
                          "https://velicor.example/a b", "https://velicor.example\n/",
                          "https://velicor.example:99999/", " https://velicor.example/"}) {
    EXPECT_FALSE(WrittenUrl::parse(url)) << url;
  }
}

TEST(ReleaseTest, DecodesWhatHasTheRightTypesOnly) {
  const auto decoded = [](QByteArray members) {
    return decodeRelease(
        "{" + members.replace("BASE", R"("version": "1.3", "url": "https://velicor.example/")") + "}");
  };
  const auto full =
      decoded(R"(BASE, "build": 9007199254740993, "notes": ["a", ""], "minimumSystemVersion": "13", "x": 1)");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->build, 9007199254740993);
  EXPECT_EQ(full->notes, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(full->minimumSystemVersion, "13");
  const auto bare = decoded(R"(BASE, "build": -3, "notes": null, "minimumSystemVersion": null)");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->notes || bare->minimumSystemVersion);
  for (const char* members :
       {R"(BASE)", R"(BASE, "build": "12")", R"(BASE, "build": 12.5)", R"(BASE, "build": true)",
        R"(BASE, "build": null)", R"(BASE, "build": 9223372036854775808)", R"(BASE, "build": 1e300)",
        R"("build": 2, "version": "1.3")", R"("build": 2, "version": 1.3, "url": "https://velicor.example/")",
        R"("build": 2, "version": "1", "url": "")", R"(BASE, "build": 2, "notes": "a")",
        R"(BASE, "build": 2, "notes": ["a", 1])", R"(BASE, "build": 2, "minimumSystemVersion": 13)",
        R"(BASE, "build": 2,)"}) {
    EXPECT_FALSE(decoded(members)) << members;
  }
  EXPECT_FALSE(decodeRelease("[]"));
}

TEST(ReleaseTest, RunsWhereTheSystemMeetsTheMinimum) {
  const OperatingSystem debian =
      parseOsRelease("PRETTY_NAME=\"The \\\"OS\\\"\"\nID=os\nVERSION_ID=\"12.6.1\"\n");
  EXPECT_EQ(debian, (OperatingSystem{"The \"OS\"", SystemVersion{12, 6, 1}}));
  Release release = releaseAt("https://velicor.example/");
  EXPECT_TRUE(release.runsOn(debian));
  for (const char* met : {"", ".", "12", "12.6.1", "12.6.1.9", "12..6", ".12.6.", "12.x", " 13", "+12", "-1",
                          "99999999999999999999"}) {
    release.minimumSystemVersion = met;
    EXPECT_TRUE(release.runsOn(debian)) << met;
  }
  for (const char* tooNew : {"13", "12.6.2", "12.7", "13.x", ".13"}) {
    release.minimumSystemVersion = tooNew;
    EXPECT_FALSE(release.runsOn(debian)) << tooNew;
    EXPECT_TRUE(release.runsOn(parseOsRelease("NAME=Rolling\nVERSION_ID=rolling"))) << tooNew;
  }
}

TEST(ReleaseTest, OnlyAPlainVersionNamesAFile) {
  Release release = releaseAt("https://velicor.example/");
  EXPECT_EQ(release.imageName(), "Velicor-1.3.dmg");
  for (const std::string& version :
       {std::string(), std::string("."), std::string(".."), std::string("../1"), std::string("a\\b"),
        std::string("1\n3"), std::string("1\0", 2), std::string(65, '1'), std::string("1\u202E3")}) {
    release.version = version;
    EXPECT_FALSE(release.imageName()) << version;
  }
}

}  // namespace
}  // namespace velicor
