// Reading values: every type with its exact size, the size rules and the error codes.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <wince/fault.h>

#include "registry_test_root.h"
#include "case_name.h"

using regtest::Key;
using regtest::utf16Bytes;

namespace {

constexpr std::string_view kInformation = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Information]
"Hardware"="FARLIN_A6110"
"Internal"="\\My Flash Disk"
"Quoted"="say \"hi\""
"Greeting"="Grüße"
"Build"=dword:0000002a
"Blob"=hex:01,02,ff
"Empty"=hex:
"Path"=hex(2):25,00,41,00,25,00,00,00
"List"=hex(7):61,00,00,00,62,00,00,00,00,00
"Raw"=hex(1):41,00,42,00
@="default text"
)";

class RegistryValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        regtest::useRegistryFile(kInformation);
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, m_key.out()), ERROR_SUCCESS);
    }
    Key m_key;
};

struct ReadCase {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> bytes;
};
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << caseName(c.name);
}

std::vector<ReadCase> readCases()
{
    return {
        { u"Hardware", REG_SZ, utf16Bytes(u"FARLIN_A6110") },
        { u"HARDWARE", REG_SZ, utf16Bytes(u"FARLIN_A6110") },
        { u"Internal", REG_SZ, utf16Bytes(u"\\My Flash Disk") },
        { u"Quoted", REG_SZ, utf16Bytes(u"say \"hi\"") },
        { u"Greeting", REG_SZ, utf16Bytes(u"Gr\u00fc\u00dfe") },
        { u"Build", REG_DWORD, { 0x2a, 0, 0, 0 } },
        { u"Blob", REG_BINARY, { 1, 2, 0xff } },
        { u"Empty", REG_BINARY, {} },
        { u"Path", REG_EXPAND_SZ, utf16Bytes(u"%A%") },
        { u"List", REG_MULTI_SZ, utf16Bytes(std::u16string_view(u"a\0b\0", 4)) },
        { u"Raw", REG_SZ, utf16Bytes(u"AB", false) },
        { nullptr, REG_SZ, utf16Bytes(u"default text") },
        { u"", REG_SZ, utf16Bytes(u"default text") },
    };
}

class ValueRead : public RegistryValues, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ValueRead, SizeQueryExactBufferAndShortBuffer)
{
    const ReadCase& c = GetParam();
    const auto size = static_cast<DWORD>(c.bytes.size());
    SetLastError(12345);

    DWORD type = 0xdead, cb = 0xdead;
    EXPECT_EQ(RegQueryValueExW(m_key, c.name, nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(cb, size);

    std::vector<BYTE> buffer(size + 8, 0xCC);
    cb = size + 8;
    EXPECT_EQ(RegQueryValueExW(m_key, c.name, nullptr, &type, buffer.data(), &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, size);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + size), c.bytes);
    EXPECT_EQ(buffer[size], 0xCC) << "nothing is written past the value";

    if (size > 0) {
        std::vector<BYTE> shortBuffer(size, 0xCC);
        cb = size - 1;
        type = 0;
        EXPECT_EQ(RegQueryValueExW(m_key, c.name, nullptr, &type, shortBuffer.data(), &cb), ERROR_MORE_DATA);
        EXPECT_EQ(cb, size);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(shortBuffer, std::vector<BYTE>(size, 0xCC)) << "a short buffer is left alone";
    }
    EXPECT_EQ(GetLastError(), 12345u) << "registry calls leave the last error alone";
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ValueRead, ::testing::ValuesIn(readCases()), ::testing::PrintToStringParamName());

TEST_F(RegistryValues, DwordReadIntoFourBytes)
{
    DWORD value = 0, type = 0, cb = sizeof value;
    ASSERT_EQ(RegQueryValueExW(m_key, u"Build", nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb), ERROR_SUCCESS);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(cb, 4u);
}

TEST_F(RegistryValues, NullTypeAndSizeOnlyCheckPresence)
{
    EXPECT_EQ(RegQueryValueExW(m_key, u"Blob", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(m_key, u"Nothing", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
}

struct QueryErrorCase {
    const char* what;
    bool staleKey;
    const char16_t* name;
    bool reserved;
    bool dataWithoutSize;
    LONG expected;
};
void PrintTo(const QueryErrorCase& c, std::ostream* out)
{
    *out << caseName(c.what);
}

class QueryErrors : public RegistryValues, public ::testing::WithParamInterface<QueryErrorCase> {};

TEST_P(QueryErrors, ReturnTheWin32Code)
{
    const QueryErrorCase& c = GetParam();
    HKEY key = m_key;
    if (c.staleKey) {
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    DWORD reserved = 0, type = 0, cb = 16;
    BYTE data[16];
    SetLastError(777);
    LONG result = RegQueryValueExW(key, c.name, c.reserved ? &reserved : nullptr, &type, data,
                                   c.dataWithoutSize ? nullptr : &cb);
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_EQ(GetLastError(), 777u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryErrors,
                         ::testing::Values(QueryErrorCase { "missing value", false, u"Missing", false, false, ERROR_FILE_NOT_FOUND },
                                           QueryErrorCase { "closed handle", true, u"Hardware", false, false, ERROR_INVALID_HANDLE },
                                           QueryErrorCase { "reserved given", false, u"Hardware", true, false, ERROR_INVALID_PARAMETER },
                                           QueryErrorCase { "data without size", false, u"Hardware", false, true, ERROR_INVALID_PARAMETER }),
                         ::testing::PrintToStringParamName());

TEST_F(RegistryValues, NullAndUnknownHandlesAreInvalid)
{
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExW(nullptr, u"Hardware", nullptr, nullptr, nullptr, &cb), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(uintptr_t { 0x12345678 }), u"Hardware", nullptr, nullptr, nullptr, &cb),
              ERROR_INVALID_HANDLE);
}

TEST_F(RegistryValues, SetValueStoresRawBytesAndReplacesInPlace)
{
    const BYTE raw[] = { 'x', 0, 'y', 0 }; // a string without terminator stays so
    ASSERT_EQ(RegSetValueExW(m_key, u"hardware", 0, REG_SZ, raw, sizeof raw), ERROR_SUCCESS);
    DWORD type = 0, cb = 0;
    BYTE data[8] = {};
    cb = sizeof data;
    ASSERT_EQ(RegQueryValueExW(m_key, u"Hardware", nullptr, &type, data, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(std::memcmp(data, raw, 4), 0);
    // The replaced value keeps its place and its first spelling.
    WCHAR name[32];
    DWORD cch = 32;
    ASSERT_EQ(RegEnumValueW(m_key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Hardware");

    // A new value goes to the end; null data with size 0 is an empty value.
    ASSERT_EQ(RegSetValueExW(m_key, u"Nothing", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    cb = 99;
    ASSERT_EQ(RegQueryValueExW(m_key, u"Nothing", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 0u);
    EXPECT_EQ(RegSetValueExW(m_key, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryValues, DefaultValueIsSetAndDeletedByEmptyName)
{
    const std::vector<BYTE> text = utf16Bytes(u"new default");
    ASSERT_EQ(RegSetValueExW(m_key, nullptr, 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())), ERROR_SUCCESS);
    DWORD cb = 0;
    ASSERT_EQ(RegQueryValueExW(m_key, u"", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, text.size());
    EXPECT_EQ(RegDeleteValueW(m_key, u""), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(m_key, nullptr, nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(m_key, nullptr), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValues, DeleteValue)
{
    EXPECT_EQ(RegDeleteValueW(m_key, u"BLOB"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(m_key, u"Blob", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(m_key, u"Blob"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValues, EnumValuesInStoringOrderWithSizeRules)
{
    const std::vector<std::u16string> expected = { u"Hardware", u"Internal", u"Quoted", u"Greeting", u"Build", u"Blob",
                                                   u"Empty", u"Path", u"List", u"Raw", u"" };
    for (DWORD i = 0; i < expected.size(); ++i) {
        WCHAR name[64];
        DWORD cch = 64, type = 0, cb = 0;
        ASSERT_EQ(RegEnumValueW(m_key, i, name, &cch, nullptr, &type, nullptr, &cb), ERROR_SUCCESS) << i;
        EXPECT_EQ(std::u16string(name), expected[i]);
        EXPECT_EQ(cch, expected[i].size());
    }
    WCHAR name[64];
    DWORD cch = 64;
    EXPECT_EQ(RegEnumValueW(m_key, static_cast<DWORD>(expected.size()), name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    // "Hardware" needs 9 characters with its terminator.
    cch = 8;
    EXPECT_EQ(RegEnumValueW(m_key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(cch, 8u) << "the size is left as given";
    cch = 9;
    BYTE data[4];
    DWORD cb = sizeof data, type = 0;
    EXPECT_EQ(RegEnumValueW(m_key, 0, name, &cch, nullptr, &type, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 26u) << "a short data buffer reports the size needed";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(RegEnumValueW(m_key, 0, nullptr, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

// Many values in one key: each found by name in any case, all enumerated in the order
// they were first stored, and the file written back in that order.
struct StoredDword {
    std::u16string name;
    std::string line; // its line in registry.reg
    DWORD value;
};

StoredDword storedDword(std::u16string name, std::string utf8Name, DWORD value)
{
    char data[16];
    std::snprintf(data, sizeof data, "dword:%08x", value);
    return { std::move(name), "\"" + utf8Name + "\"=" + data + "\n", value };
}

std::string wideFileText(const std::vector<StoredDword>& values)
{
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Wide]\n";
    for (const StoredDword& value : values)
        text += value.line;
    return text;
}

void expectWideKeyHolds(HKEY key, const std::vector<StoredDword>& expected)
{
    DWORD count = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(count, expected.size());
    for (DWORD i = 0; i < count; ++i) {
        WCHAR name[32];
        DWORD cch = 32, value = 0, cb = sizeof value;
        ASSERT_EQ(RegEnumValueW(key, i, name, &cch, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb),
                  ERROR_SUCCESS);
        ASSERT_EQ(std::u16string(name, cch), expected[i].name) << "index " << i;
        EXPECT_EQ(value, expected[i].value) << "index " << i;
    }
}

TEST(WideKey, ValuesAreFoundInAnyCaseAndKeepTheirOrder)
{
    std::vector<StoredDword> expected;
    for (DWORD i = 0; i < 1000; ++i) {
        const std::string name = "Value" + std::to_string(i);
        expected.push_back(storedDword(std::u16string(name.begin(), name.end()), name, i));
    }
    std::string text = wideFileText(expected);
    // A later line of a name stored before replaces it in its place, spelled as written;
    // a removed name stored again goes to the end.
    text += "\"VALUE7\"=dword:00000077\n\"value5\"=-\n\"vAlUe5\"=dword:00000055\n";
    text += "\"Gr\xC3\xBC\xC3\x9F" "e\"=dword:00000001\n\"GR\xC3\x9C\xC3\x9F" "E\"=dword:00000002\n";
    expected[7] = storedDword(u"VALUE7", "VALUE7", 0x77);
    expected.erase(expected.begin() + 5);
    expected.push_back(storedDword(u"vAlUe5", "vAlUe5", 0x55));
    expected.push_back(storedDword(u"GR\u00dc\u00dfE", "GR\xC3\x9C\xC3\x9F" "E", 2));
    regtest::useRegistryFile(text);

    Key key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Wide", 0, 0, key.out()), ERROR_SUCCESS);
    expectWideKeyHolds(key, expected);
    DWORD value = 0, cb = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"vALUE999", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb), ERROR_SUCCESS);
    EXPECT_EQ(value, 999u);
    EXPECT_EQ(RegQueryValueExW(key, u"gr\u00fc\u00dfe", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(RegQueryValueExW(key, u"Value1000", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, u"Value", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    // Through the calls: a deleted value is gone and the next takes its index; stored again,
    // it goes to the end spelled as given; a replaced value keeps its place and spelling.
    EXPECT_EQ(RegDeleteValueW(key, u"VALUE10"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"value10"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, u"Value10", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    expected.erase(expected.begin() + 9);
    expectWideKeyHolds(key, expected);
    const DWORD ten = 10, twenty = 0x20;
    ASSERT_EQ(RegSetValueExW(key, u"value10", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ten), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"VALUE20", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&twenty), 4), ERROR_SUCCESS);
    expected.push_back(storedDword(u"value10", "value10", 10));
    expected[18] = storedDword(u"Value20", "Value20", 0x20);
    expectWideKeyHolds(key, expected);
    EXPECT_EQ(regtest::registryFileText(), wideFileText(expected));

    key.reset();
    wince::registry::reload();
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Wide", 0, 0, key.out()), ERROR_SUCCESS);
    expectWideKeyHolds(key, expected);
}

TEST_F(RegistryValues, FaultInjectionReturnsTheErrorAndLeavesLastErrorAlone)
{
    wince::fault::set("RegQueryValueExW", 1, ERROR_NOT_ENOUGH_MEMORY, 1);
    DWORD cb = 0;
    SetLastError(55);
    EXPECT_EQ(RegQueryValueExW(m_key, u"Build", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(m_key, u"Build", nullptr, nullptr, nullptr, &cb), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GetLastError(), 55u);
    EXPECT_EQ(RegQueryValueExW(m_key, u"Build", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    wince::fault::clear();
}

} // namespace
