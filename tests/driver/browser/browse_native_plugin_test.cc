// Command 16 through KdxMain of the loaded plug-in on Windows: the dialog is the plug-in's own
// resource, driven by window messages; the address it returns passes the driver's address check,
// and the browser serves one request per load.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver/browser/browse_dialog_ids.h"
#include "native_dialog_driver.h"
#include "tests/support/plugin_fixture.h"

namespace kdxtest {
namespace {

constexpr std::uint32_t kDriver = 7;
constexpr char kChannels[] = "[Ch001]\nOlanStation=1\nComment=Line\n"
                             "[Ch002]\nOlanStation=2\nComment=Remote\nUseModem=1\n";

class NativeBrowsePluginTest : public PluginTest {
protected:
    // The unload comes ahead of the base set-up so that a request slot used up by an earlier test
    // is gone. The log is cleared last, so messages from the set-up do not count.
    void SetUp() override {
        TvxSimReset();
        ASSERT_TRUE(Plugin::instance().unload()) << "the plug-in stays mapped";
        PluginTest::SetUp();
        tvxsim::clearLog();
    }

    // `text` is both input and output: the dialog opens on the address it holds and OK overwrites
    // it with the composed one, so callers pass a 256-character buffer.
    std::int32_t browse(char *text) {
        KdxBrowseRequest data{text, nullptr};
        return kdxMain(KDX_BROWSE_ADDRESS, nullptr, kDriver, &data);
    }
};

TEST_F(NativeBrowsePluginTest, PluginsOwnDialogReturnsAnAddressTheDriverAccepts) {
    const struct {
        const char *general;
        const char *channel;
        const char *resource;
        const char *subType; // none: an address instead
        const char *address;
        const char *expected;
        std::uint32_t dataType;
    } cases[] = {
        {"", "001: OlanStation=1, (Line)", "F: Flag", nullptr, "17", "001F0017", KDX_TYPE_DIGITAL},
        {"ENABLE_LONG_ADDRESSING=YES\n", "002: OlanStation=2, (Remote)", "M: Modem (Special modem tag)", "TIMESTAMP",
         "100", "002MTIMESTAMP00100", KDX_TYPE_UNSIGNED16},
    };
    // Counts up from 10, which keeps the drivers started for the address check apart from number
    // 7, whose configuration the browser reads.
    std::uint32_t number = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(Plugin::instance().unload());
        Plugin::instance().load();
        writeConfiguration(kDriver, c.general, kChannels);
        char text[256] = "001R0012";
        std::string preset;
        DialogScript driving([&](NativeDialog &d) {
            // Read before the first selection, so it shows what the dialog made of 001R0012. The
            // results of select() are dropped: an entry missing from a list shows up as a wrong
            // text below.
            preset = d.selected(IDC_BROWSE_RESOURCE);
            d.select(IDC_BROWSE_CHANNEL, c.channel);
            d.select(IDC_BROWSE_RESOURCE, c.resource);
            if (c.subType != nullptr) d.select(IDC_BROWSE_SUBTYPE, c.subType);
            d.type(IDC_BROWSE_ADDRESS, c.address);
            d.click(kOkButtonId);
        });
        // Blocks this thread while the dialog is open; the script works from a thread of its own.
        // finish() joins that thread, after which `preset` can be read without a race.
        ASSERT_EQ(browse(text), 0);
        ASSERT_TRUE(driving.finish());
        EXPECT_EQ(preset, "R: Register (32-bit signed)");
        EXPECT_STREQ(text, c.expected);
        EXPECT_TRUE(tvxsim::logHasSequence(
            {"KDXLMR: Calling BrowseAddress()", "KDXLMR: BrowseAddress(), rc=0, addr=001R0012"}));
        // The browser serves one request per load.
        EXPECT_EQ(browse(text), 53);

        // The checking driver gets the same settings, since they decide the address width: 17
        // becomes 0017 by default, 100 becomes 00100 with long addressing.
        writeConfiguration(number, c.general, kChannels);
        HostDriver &host = driver(number++);
        ASSERT_EQ(host.coldStart(1), 0);
        KdxAddressRecord record{};
        record.addressText = text;
        record.dataType = c.dataType;
        EXPECT_EQ(host.send(KDX_PARSE_ADDRESS, &record), 0);
        host.end();
        EXPECT_TRUE(endShutdownThread(host));
    }
}

} // namespace
} // namespace kdxtest
