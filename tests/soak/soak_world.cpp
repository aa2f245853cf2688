/*
 * Holds the starting world as one block of text, and the addresses that occur in it as two lists.
 * The lists are written out by hand beside the text, and nothing here derives one from the other.
 * A device added to the text, or an address changed there, therefore has to be entered in the list
 * too.
 */
#include "soak_world.h"

namespace soak {

const char* const kSoakWorld = R"(
[adapter]
name = Soak Adapter
address = 00:11:22:33:44:55
pin = 1234
spp_port = 7
download_path = \My Flash Disk\Bluetooth

[timing]
discovery_ms = 20
connect_ms = 20
pair_ms = 20
pim_ms = 30
answer_ms = 300
transfer_chunk_ms = 10
transfer_chunk_bytes = 4096

[library]
mode = scripted

[device 06:05:04:03:02:01]
name = Phone One
services = hf, dun, ftp, spp, opp, pbap
paired = yes
signal = 4
battery = 2
contact = Ann Archer | 020 7946 0101 | 020 7946 0102 | 07700 900101
contact = 宋体蓝牙 | | | +86 10 1234 5678
contact = | | |
calllog = incoming | Ann Archer | 07700 900101 | 2024-05-01 09:12
calllog = missed | | 0800 496 0000 | 2024-05-02 08:05
phonebook = Phone One |
phonebook = Phone One | SIM card
opp_contact = Erin Fairley | 07700 900506 | | | erin@example.com | | | | | |
dun_country = 44 | United Kingdom
dun_country = 99 |
dun_provider = 44 | 4401 | Example Mobile
dun_params = 4401 | *99# | web | web | | +CGDCONT=1,"IP","internet.example"
folder = \Pictures
folder = \Ærø
file = \Pictures\harbour.jpg | 48213
file = \Ærø\蓝牙.txt | text:Ωmega
file = \notes.txt | text:Bring the charger.

[device 0A:0B:0C:0D:0E:0F]
name = Speaker
services = a2dp, avrcp
paired = yes
volume = 8

[device 11:11:11:11:11:11]
services = spp

[device 5C:F3:70:8B:12:44]
name = Ünïcødé Hëadphønes 蓝牙耳机 with a name longer than the sixty-four characters it may have
services = hf, a2dp, avrcp
paired = no
pairing = reject
dial = busy
pim = fail
)";

const std::vector<std::string>& worldAddresses()
{
    // The adapter's address stands first, then the devices in the order of the text;
    // deviceAddresses() relies on that first place.
    static const std::vector<std::string> addresses = { "00:11:22:33:44:55", "06:05:04:03:02:01", "0A:0B:0C:0D:0E:0F",
                                                        "11:11:11:11:11:11", "5C:F3:70:8B:12:44" };
    return addresses;
}

const std::vector<std::string>& deviceAddresses()
{
    // Skips the adapter, which leaves four of the five. The copy is made once, on the first call.
    static const std::vector<std::string> addresses(worldAddresses().begin() + 1, worldAddresses().end());
    return addresses;
}

} // namespace soak
