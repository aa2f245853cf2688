// The automation channel's JSON: the exact text the channel writes (scripts compare
// answer lines as text) and what the client reads back.
#include <wince/automation.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using wince::automation::Json;
using wince::automation::JsonObject;
using wince::automation::JsonValue;
using wince::automation::jsonString;

// One row of the table below. The name becomes the end of the test's name, so it must be unique
// and hold only letters, digits or underscores; json is the whole literal, outer quotes included.
struct Written {
    const char* name;
    std::string text;
    std::string json;
};

class JsonStrings : public ::testing::TestWithParam<Written> {};

TEST_P(JsonStrings, AreWrittenAsTheChannelWritesThem)
{
    EXPECT_EQ(jsonString(GetParam().text), GetParam().json);
}

// OtherControlsAsHex passes its length, 6, because a string made from the bare literal would end
// at the leading NUL. "a\xFF" "b" is split because the hex escape would otherwise take in the b.
// E2 82 correctly begins a three-byte character, so both bytes become one U+FFFD; in C0 80 and ED
// A0 80 no two bytes belong together, so each byte gets its own.
INSTANTIATE_TEST_SUITE_P(
    Channel, JsonStrings,
    ::testing::Values(
        Written { "Plain", "Sample", "\"Sample\"" },
        Written { "Empty", "", "\"\"" },
        Written { "QuoteAndBackslash", "a\"b\\c/d", "\"a\\\"b\\\\c/d\"" },
        Written { "LineEndsAndTab", "\n\r\t", "\"\\n\\r\\t\"" },
        Written { "OtherControlsAsHex", std::string("\x00\x01\b\f\x0b\x1f", 6),
                  "\"\\u0000\\u0001\\u0008\\u000c\\u000b\\u001f\"" },
        Written { "DeleteAsItIs", "\x7f", "\"\x7f\"" },
        Written { "NonAsciiAsItIs", "caf\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x98\x80\"" },
        // Invalid UTF-8: one U+FFFD per maximal invalid sequence, as the code pages do.
        Written { "StrayByte", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\"" },
        Written { "CutSequence", "\xE2\x82" "x", "\"\xEF\xBF\xBDx\"" },
        Written { "Overlong", "\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        Written { "EncodedSurrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonObjects, KeepTheirMembersInOrderWithTheirTypes)
{
    JsonValue range = JsonValue::array({ 0, 100 });
    // 4294967295 is above the range of a 32-bit int, so a narrowing add would show up here as -1.
    // The raw args go in as an array, not as a quoted string.
    EXPECT_EQ(JsonObject()
                  .add("hwnd", std::string("0x10010"))
                  .add("id", 1001)
                  .add("data", -5LL)
                  .add("style", 4294967295ULL)
                  .add("visible", true)
                  .add("checked", false)
                  .addNull("template")
                  .add("view", "report")
                  .addValue("range", range)
                  .addRaw("args", "[\"a\",\"b c\"]")
                  .str(),
              "{\"hwnd\":\"0x10010\",\"id\":1001,\"data\":-5,\"style\":4294967295,\"visible\":true,"
              "\"checked\":false,\"template\":null,\"view\":\"report\",\"range\":[0,100],\"args\":[\"a\",\"b c\"]}");
    EXPECT_EQ(JsonObject().str(), "{}");
    // Member values get the same repair as jsonString gives: the lone FF byte becomes U+FFFD.
    EXPECT_EQ(JsonObject().add("line", "\xFF").str(), "{\"line\":\"\xEF\xBF\xBD\"}");
}

TEST(JsonObjects, RefuseRawTextThatIsNotJson)
{
    // The array is cut off after its comma; taken unchecked, it would make the whole object
    // unreadable.
    EXPECT_ANY_THROW(JsonObject().addRaw("args", "[\"a\","));
}

TEST(JsonReading, ReadsAnAnswerLine)
{
    Json line = Json::parse("{\"hwnd\":\"0x10010\",\"id\":1002,\"checked\":null,\"enabled\":true,"
                            "\"lines\":[{\"text\":\"Abe\",\"data\":9007199254740993,\"selected\":false}],"
                            "\"range\":[0,100],\"ratio\":-2.75,\"text\":\"caf\\u00e9 \\ud83d\\ude00\"}");
    ASSERT_TRUE(line.isObject());
    EXPECT_EQ(line.size(), 8u);
    EXPECT_EQ(line["hwnd"].asString(), "0x10010");
    EXPECT_EQ(line["id"].asInt(), 1002);
    EXPECT_TRUE(line["checked"].isNull());
    // A null member and a missing one both read as null; has() tells them apart.
    EXPECT_TRUE(line.has("checked"));
    EXPECT_TRUE(line["enabled"].asBool());
    EXPECT_EQ(line["lines"].size(), 1u);
    EXPECT_EQ(line["lines"][0]["text"].asString(), "Abe");
    EXPECT_EQ(line["lines"][0]["data"].asInt(), 9007199254740993LL) << "integers are read exactly";
    EXPECT_EQ(line["range"][1].asInt(), 100);
    EXPECT_EQ(line["ratio"].asNumber(), -2.75);
    // The fraction is cut off towards zero; rounding down would give -3.
    EXPECT_EQ(line["ratio"].asInt(), -2);
    EXPECT_EQ(line["text"].asString(), "caf\xC3\xA9 \xF0\x9F\x98\x80");

    // What is missing, or of another type, reads as null, empty, false or 0.
    EXPECT_FALSE(line.has("missing"));
    EXPECT_TRUE(line["missing"].isNull());
    // A lookup in a null value gives null again, so a chain needs no check at each step.
    EXPECT_TRUE(line["missing"]["deeper"][3].isNull());
    EXPECT_TRUE(line["range"][2].isNull());
    EXPECT_TRUE(line[0].isNull());
    // Text is not converted, even when it spells a number.
    EXPECT_EQ(line["hwnd"].asInt(), 0);
    EXPECT_EQ(line["id"].asString(), "");
    EXPECT_FALSE(line["id"].asBool());
    EXPECT_EQ(line["id"].size(), 0u);
}

TEST(JsonReading, KeepsAViewAliveWithoutItsParent)
{
    Json cell;
    {
        Json rows = Json::parse("{\"rows\":[{\"cells\":[\"Abe\",\"2\"]}]}");
        // rows is destroyed at the end of this block, so cell has to keep the parsed data alive
        // itself.
        cell = rows["rows"][0]["cells"][1];
    }
    EXPECT_EQ(cell.asString(), "2");
}

TEST(JsonReading, NumbersOutsideTheRangeOfLongLongReadAsZero)
{
    EXPECT_EQ(Json::parse("1e300").asInt(), 0);
    // 2^64 - 1 must neither wrap to -1 nor stop at the largest long long.
    EXPECT_EQ(Json::parse("18446744073709551615").asInt(), 0);
    // The lowest long long is still in range; it is written as a subtraction because
    // 9223372036854775808 does not fit the type.
    EXPECT_EQ(Json::parse("-9223372036854775808").asInt(), -9223372036854775807LL - 1);
}

TEST(JsonReading, TextThatIsNotJsonReadsAsNull)
{
    // The reader refuses what the writer would repair or escape: a raw control byte, an invalid
    // UTF-8 byte, half a surrogate pair.
    const char* const cases[] = {
        "", "{", "{\"a\":}", "[1,]", "nul", "{} x", "{\"a\":1,}", "'a'", "\"\x01\"", "\"\xFF\"", "\"\\ud800\"", "+1",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Json value = Json::parse(text);
        EXPECT_TRUE(value.isNull());
        EXPECT_FALSE(value.isObject());
    }
}

TEST(JsonReading, ReadsBackWhatTheChannelWrites)
{
    const std::string texts[] = { "plain", "\b\f\x01\n", "caf\xC3\xA9", "tab\there", "a\xFF" "b" };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        Json back = Json::parse(jsonString(text));
        // Text that failed to parse would read as an empty string, so the type is checked first.
        ASSERT_TRUE(back.isString());
        EXPECT_EQ(back.asString(), wince::automation::validUtf8(text));
    }
}

} // namespace
