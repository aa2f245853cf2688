// Vantorel's resources as the program registered them, read through `resources`: the
// resource language, the dialog templates and icon, and the version block.
#include <gtest/gtest.h>

#include <algorithm>

#include "vantorel_run.h"

namespace {

using vts::Vantorel;

// One `resources` reply, taken once the main dialog is up, feeds every check below; no other
// dialog has to be opened.
TEST(VantorelResources, LanguageTemplatesAndVersionBlock)
{
    Vantorel app;
    ASSERT_FALSE(app.waitForMainDialog().empty());
    auto lines = app.must({ "resources" });
    // Fatal, because the next line takes element 0 and would read past an empty reply.
    ASSERT_EQ(lines.size(), 1u);
    const vts::Json& res = lines[0];
    EXPECT_EQ(res["language"].asInt(), 2052) << "Chinese (PRC)";
    std::vector<long long> dialogs;
    for (size_t i = 0; i < res["dialogs"].size(); ++i)
        dialogs.push_back(res["dialogs"][i].asInt());
    // Only presence is checked: order is free and further templates pass, whereas the icon list
    // must hold exactly one entry.
    for (long long id : { 102, 103, 129, 133, 134, 136 })
        EXPECT_NE(std::find(dialogs.begin(), dialogs.end(), id), dialogs.end()) << id;
    ASSERT_EQ(res["icons"].size(), 1u);
    EXPECT_EQ(res["icons"][0].asInt(), 128);
    EXPECT_TRUE(res["hi_res_aware"].asBool());

    const vts::Json& version = res["version"];
    ASSERT_FALSE(version.isNull());
    EXPECT_EQ(version["file_version"].asString(), "1.0.0.1");
    EXPECT_EQ(version["product_version"].asString(), "1.0.0.1");
    // The key is language then code page in hex: 0409 is US English and 04e4 is 1252, so this
    // block's language differs from the 2052 (0x0804) above.
    const vts::Json& strings = version["strings"]["040904e4"];
    ASSERT_FALSE(strings.isNull());
    EXPECT_EQ(strings["FileVersion"].asString(), "1.0.0.1");
    EXPECT_EQ(strings["ProductVersion"].asString(), "1.0.0.1");
    EXPECT_EQ(strings["InternalName"].asString(), "Sorvane.exe");
    EXPECT_EQ(strings["OriginalFilename"].asString(), "Sorvane.exe");
    for (const char* key : { "CompanyName", "FileDescription", "LegalCopyright", "ProductName" })
        EXPECT_FALSE(strings[key].asString().empty()) << key;
    // Exactly one string table, so no second translation can carry differing versions unnoticed.
    EXPECT_EQ(version["strings"].size(), 1u);
    EXPECT_EQ(app.quit(), 0);
}

} // namespace
