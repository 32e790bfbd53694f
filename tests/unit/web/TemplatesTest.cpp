// Tags, link numbering and buffer replacement.
#include "WebFixture.h"
#include "web/Templates.h"

namespace web::test {

class TemplatesTest : public WebFixture {};

TEST_F(TemplatesTest, TagsExpandOnlyInPages) {
    Set("MARSTERRAIN", "siteName", "Ares");
    Set("ROVERINFO", "roverTipsNum", "3");
    Set("ROVERINFO", "roverTips1", "a");
    Set("ROVERINFO", "roverTips2", "b");
    Set("ROVERINFO", "roverTips3", "c");
    Set("HOSTINFO", "hostLink", "example.org");
    TagTable tags;
    // Build reports a positive result when the profile yields tags.
    ASSERT_GT(tags.Build(*profile), 0);
    struct Case {
        const char* text;
        const char* path;
        const char* expected;
    } cases[] = {
        {"<h1><?$6?></h1>", "index.htm", "<h1>Ares</h1>"},
        {"<h1><?$6?></h1>", "x.HTML", "<h1>Ares</h1>"},
        {"<h1><?$6?></h1>", "x.gif", "<h1><?$6?></h1>"},
        {"[<?$25?>][<?$x?>]", "a.htm", "[][]"},
        {"<?$21?>", "a.htm", "a\r\n<li>b\r\n<li>c\r\n"},
        {"<?$3?>", "a.htm", "http://example.org"},
        {"<?$1?>", "a.htm", "unknown"},
        {"<?xml?> text <?$6?>!", "a.htm", "Ares!"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_GT(ExpandTags(tags, c.text, c.path, out, 4096, nullptr), 0) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST_F(TemplatesTest, EveryDeliveryGetsFreshNumbers) {
    std::uint32_t counter = 41;
    std::string a = "<a href=\"spsp~frame2?~\">x</a><a href=\"login?~\">", b = a;
    // Each ~ after a ? gets the next counter value, and the counter carries over between calls, so
    // the second copy gets 43 and 44.
    ASSERT_EQ(NumberLinks(a, 1024, counter), 0);
    ASSERT_EQ(NumberLinks(b, 1024, counter), 0);
    EXPECT_EQ(a, "<a href=\"spsp~frame2?~41\">x</a><a href=\"login?~42\">");
    EXPECT_EQ(b, "<a href=\"spsp~frame2?~43\">x</a><a href=\"login?~44\">");
    counter = 100000;  // six digits for each of 300 links: more than 1024 bytes
    std::string many(600, '?');
    for (std::size_t i = 1; i < many.size(); i += 2) many[i] = '~';
    // 300 links of six digits each add 1800 bytes, more than the 1024 spare bytes, so numbering
    // fails with -1.
    EXPECT_EQ(NumberLinks(many, static_cast<int>(many.size()) + 1024, counter), -1);
}

TEST_F(TemplatesTest, ReplaceReportsEachFault) {
    struct Case {
        int capacity, position, count, result;
        const char* after;
    } cases[] = {
        {100, 2, 3, 0, "abXYZfg"},   {8, 2, 3, 0, "abXYZfg"},    {7, 2, 0, -1, "abcdefg"},
        {100, -1, 0, -2, "abcdefg"}, {100, 8, 0, -2, "abcdefg"}, {100, 5, 3, -3, "abcdefg"},
    };
    for (const Case& c : cases) {
        std::string buffer = "abcdefg";
        EXPECT_EQ(ReplaceInBuffer(buffer, c.capacity, "XYZ", c.position, c.count), c.result);
        EXPECT_EQ(buffer, c.after);
    }
}

}  // namespace web::test
