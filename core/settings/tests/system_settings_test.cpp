// The settings store over a real registry and language file in a temporary
// device root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <numeric>

#include "core/settings/system_settings.h"
#include "platform/fs/tests/test_support.h"
#include "platform/text/utf.h"

namespace {

// The application key under HKEY_CURRENT_USER that GetRegistryPath reports; the quick-text tests
// reach their own subkeys beneath it.
constexpr const char16_t* kAppPath = u"Vorn Electronic\\Tarnwick";

// The helpers read and write the registry directly, so each test checks what CSystemSettings
// stores and not only what its methods return.
class SystemSettings : public ::testing::Test {
  protected:
    // The temporary device root holding the test's registry file (registry.txt at its top) and the
    // "FlashFX Disk\System" language file.
    celvane_test::TempRoot root_{"settings"};

    // The third argument creates the key when it is missing, so tests can seed values into keys
    // that do not exist yet; the caller owns the returned key.
    static std::unique_ptr<CRegKey> Key(const plat::RegKey& hive, std::u16string_view path) {
        return CRegistry().OpenKey(hive, path, true);
    }
    // Calling this creates the application key, so a test that needs "no key yet" must check
    // before its first call, as DeviceModelKeepsOnlyKnownModels does.
    static std::unique_ptr<CRegKey> AppKey() { return Key(plat::hkey_current_user(), kAppPath); }
    static void SetDword(const CRegKey& key, std::u16string_view name, uint32_t value) {
        // An ASSERT inside a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(key.SetValue(name, plat::REG_DWORD, &value, sizeof value));
    }
    // Empty both for a missing value and for one of another type, so a mismatch never compares
    // equal to a number.
    static std::optional<uint32_t> Dword(const CRegKey& key, std::u16string_view name) {
        auto v = key.QueryValue(name);
        if (!v || !v->IsDword()) return std::nullopt;
        return v->GetDword();
    }
    // No type check, unlike Dword: it is used on string values and, in
    // StartKeepsTheStoredBoardVersions, on the binary ApplicationVersion.
    static std::optional<core::Text> Text(const CRegKey& key, std::u16string_view name) {
        auto v = key.QueryValue(name);
        if (!v) return std::nullopt;
        return v->GetText();
    }
    std::string LanguageFile() const {
        return celvane_test::slurp(root_.path() / "FlashFX Disk" / "System" / "language.txt");
    }
    void WriteLanguageFile(const std::string& text) const {
        // The ofstream truncates, so the file holds exactly `text`; an empty string leaves an
        // empty file, which the cases below treat apart from no file.
        std::ofstream(root_.path() / "FlashFX Disk" / "System" / "language.txt") << text;
    }
    // Everything Load needs, as Save with defaults leaves it.
    static void SeedComplete() {
        // On an empty registry this Initialize finds required values missing and writes the
        // defaults; after a required value is deleted, it rewrites them.
        CSystemSettings first;
        first.Initialize();
    }
};

TEST_F(SystemSettings, FirstStartWritesTheDefaults) {
    CSystemSettings settings;
    EXPECT_EQ(settings.GetRegistryPath(), kAppPath);
    EXPECT_FALSE(settings.Load()) << "no application key yet";
    EXPECT_FALSE(CRegistry().OpenKey(plat::hkey_current_user(), kAppPath, false))
        << "Load never creates the key";

    // Initialize returns 0 even though the Load inside it failed, and it writes the defaults.
    EXPECT_EQ(settings.Initialize(), 0);
    auto key = AppKey();
    struct Expected {
        const char16_t* name;
        uint32_t value;
    };
    // Every DWORD a defaults save writes, with the construction default of its field; the bool
    // fields are stored as 1.
    for (auto [name, value] : {Expected{u"Debug", 0x80400010},    Expected{u"ColorScheme", 1},
                               Expected{u"Contrast", 100},        Expected{u"Backlight", 1},
                               Expected{u"DspLoadCrc", 0},        Expected{u"FpgaLoadCrc", 0},
                               Expected{u"CalLoadCrc", 0},        Expected{u"AlertTimeout", 5000},
                               Expected{u"TimeDisplayFormat", 1}, Expected{u"Shortcuts", 1},
                               Expected{u"LoadSetups", 1},        Expected{u"LoadBandList", 1},
                               Expected{u"UseLastMode", 1},       Expected{u"LastMode", 0},
                               Expected{u"LoadCableList", 1},     Expected{u"LoadTraces", 1},
                               Expected{u"ListMode", 0},          Expected{u"LongKeyTime", 2},
                               Expected{u"OverTemps", 0},         Expected{u"OverVolts", 0},
                               Expected{u"SenseLight", 1},        Expected{u"CustomBacklight", 50},
                               Expected{u"LoadAntennaList", 1},   Expected{u"DeviceModel", 6}})
        EXPECT_EQ(Dword(*key, name), value) << plat::to_utf8(name);
    // The defaults write fixed firmware file names into the registry, while the object's own
    // DspFile stays empty.
    EXPECT_EQ(Text(*key, u"DspFile"), u"DspImage.bin");
    EXPECT_EQ(Text(*key, u"FpgaFile"), u"FpgaImage.bin");
    EXPECT_EQ(Text(*key, u"CalFile"), u"CalImage.bin");
    EXPECT_TRUE(key->QueryValue(u"DspFile")->IsString());
    EXPECT_EQ(settings.DspFile, u"") << "the record's file names stay as they were";
    // A defaults save writes neither value; CustomColor is written only by SaveCustomColors.
    for (auto name : {u"Emulation", u"CustomColor"}) EXPECT_FALSE(key->QueryValue(name));

    // Versions: 8-bit text with a terminating zero.
    auto version = key->QueryValue(u"ApplicationVersion");
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->IsBinary());
    // 13 bytes: the twelve characters of the version text plus the zero byte at index 12.
    EXPECT_EQ(version->GetSize(), 13u);
    EXPECT_EQ(version->GetData()[12], 0);
    EXPECT_EQ(version->GetNarrowText(), u"1.6.20130314");
    EXPECT_EQ(Text(*key, u"FirmwareVersion"), u"Unknown");
    EXPECT_EQ(Text(*key, u"RfSerialNumber"), u"00000001");
    EXPECT_EQ(settings.UnitSerialNumber, u"00000001");
    // InstallPrinter fails without a Printers key under HKEY_LOCAL_MACHINE, so the flag stays
    // false.
    EXPECT_FALSE(settings.IsPrinterInstalled()) << "no Printers key";

    // The second start finds everything it needs.
    CSystemSettings second;
    // Load returns true now because the first start wrote every required value.
    EXPECT_TRUE(second.Load());
}

TEST_F(SystemSettings, LoadTakesPresentValuesAndNeedsTheRequiredOnes) {
    SeedComplete();
    auto key = AppKey();
    SetDword(*key, u"Contrast", 33);
    SetDword(*key, u"Emulation", 1);
    SetDword(*key, u"Shortcuts", 7);  // a flag: any non-zero word is 1
    SetDword(*key, u"UseLastMode", 0);
    key->SetString(u"DspFile", plat::REG_SZ, u"Dsp2.bin");
    // AlertTimeout is not one of the six required values; a string there is skipped and the field
    // keeps 5000.
    key->SetString(u"AlertTimeout", plat::REG_SZ, u"9");  // wrong type: present, not taken
    // A missing value that is not required does not make Load fail.
    key->DeleteValue(*key->QueryValue(u"LoadTraces"));

    {
        CSystemSettings settings;
        EXPECT_TRUE(settings.Load()) << "LoadTraces is not required";
        EXPECT_EQ(settings.Contrast, 33u);
        EXPECT_EQ(settings.Emulation, 1u);
        EXPECT_TRUE(settings.Shortcuts);
        // The default is 1, so a stored 0 reading back as 0 shows that zero is not treated as
        // absent.
        EXPECT_EQ(settings.UseLastMode, 0u) << "a stored 0 survives";
        EXPECT_EQ(settings.DspFile, u"Dsp2.bin");
        EXPECT_EQ(settings.AlertTimeout, 5000u);
    }
    // These six are the required values; removing any one of them makes Load return false.
    for (auto required :
         {u"ColorScheme", u"Contrast", u"Backlight", u"DspFile", u"FpgaFile", u"CalFile"}) {
        // This also restores the value deleted in the previous round, since Initialize sees it
        // missing and rewrites the defaults.
        SeedComplete();
        // The value 9 differs from the default 2, so the check below shows values after a missing
        // one are still read.
        SetDword(*key, u"LongKeyTime", 9);
        key->DeleteValue(*key->QueryValue(required));
        CSystemSettings settings;
        EXPECT_FALSE(settings.Load()) << plat::to_utf8(required);
        EXPECT_EQ(settings.LongKeyTime, 9u) << "reading goes on to the end";
    }
}

TEST_F(SystemSettings, MissingRequiredValueRewritesDefaultsKeepingWhatWasRead) {
    SeedComplete();
    auto key = AppKey();
    SetDword(*key, u"Contrast", 40);
    // The check word is set to a non-zero value so the defaults rewrite can be seen to reset it,
    // even though Load read 0xabcd first.
    SetDword(*key, u"DspLoadCrc", 0xabcd);
    // Backlight is required, so its absence makes Initialize save the defaults.
    key->DeleteValue(*key->QueryValue(u"Backlight"));
    CSystemSettings settings;
    settings.Initialize();
    EXPECT_EQ(settings.Contrast, 40u);
    // The rewrite saves the Contrast of 40 that was read, not 100: a defaults save writes the
    // current fields and resets only the file names and check words.
    EXPECT_EQ(Dword(*key, u"Contrast"), 40u);
    EXPECT_EQ(Dword(*key, u"Backlight"), 1u);
    EXPECT_EQ(Dword(*key, u"DspLoadCrc"), 0u) << "defaults reset the check words";
}

TEST_F(SystemSettings, CustomColoursOnlyForSchemeFiveAndExactSize) {
    SeedComplete();
    auto key = AppKey();
    std::array<uint32_t, 48> colors;
    // Consecutive colours from 0xff0000 make any short or shifted copy show at index 47.
    std::iota(colors.begin(), colors.end(), 0xff0000u);
    CSystemSettings writer;
    EXPECT_FALSE(writer.SaveCustomColors(std::span(colors).first(47)));
    ASSERT_TRUE(writer.SaveCustomColors(colors));
    // 192 bytes are 48 colours of 4 bytes each.
    EXPECT_EQ(key->QueryValue(u"CustomColor")->GetSize(), 192u);

    struct Case {
        uint32_t scheme;
        uint32_t size;
        bool taken;
    };
    // Load takes CustomColor only when ColorScheme is 5 (kCustomScheme) and the value is exactly
    // 192 bytes; otherwise every colour stays 0.
    for (auto [scheme, size, taken] :
         {Case{5, 192, true}, Case{4, 192, false}, Case{5, 191, false}, Case{5, 196, false}}) {
        std::vector<uint8_t> bytes(size, 0x11);
        // The bytes past 192 keep the 0x11 filler, so the 196-byte case holds valid colours
        // followed by extra bytes.
        std::memcpy(bytes.data(), colors.data(), std::min<size_t>(size, 192));
        key->SetValue(u"CustomColor", plat::REG_BINARY, bytes.data(), size);
        SetDword(*key, u"ColorScheme", scheme);
        CSystemSettings settings;
        settings.Load();
        // Index 47 is the last colour, and in the 191-byte case it is only partly present.
        EXPECT_EQ(settings.CustomColor[47], taken ? colors[47] : 0u) << scheme << " " << size;
    }
}

TEST_F(SystemSettings, SaveWritesTheLanguageFileAndLoadReadsIt) {
    SeedComplete();
    CSystemSettings settings;
    ASSERT_TRUE(settings.Load());
    settings.LanguageId = 4;
    ASSERT_TRUE(settings.Save(false));
    // Save writes the id as bare decimal text with no newline.
    EXPECT_EQ(LanguageFile(), "4");

    struct Case {
        const char* text;  // null: no file
        uint32_t id;
    };
    // Load parses leading decimal digits ("12\n" gives 12); an empty, non-numeric or missing file
    // gives 9, not the construction default 0.
    for (auto [text, id] : {Case{"12\n", 12}, Case{"", 9}, Case{"x", 9}, Case{nullptr, 9}}) {
        // Removing the file first lets the null case test an absent file.
        std::filesystem::remove(root_.path() / "FlashFX Disk" / "System" / "language.txt");
        if (text) WriteLanguageFile(text);
        CSystemSettings reader;
        reader.Load();
        EXPECT_EQ(reader.LanguageId, id) << (text ? text : "(none)");
    }
}

// A save that does not change the language leaves the file alone (the same
// file, not a copy saved over it); any other text is replaced.
TEST_F(SystemSettings, SaveRewritesTheLanguageFileOnlyWhenItsTextDiffers) {
    SeedComplete();
    const auto file = root_.path() / "FlashFX Disk" / "System" / "language.txt";
    // The file's inode, or 0 when stat fails; an equal inode after Save means the file was left
    // alone.
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    struct Case {
        const char* held;
        const char* after;
        bool kept;
    };
    // The comparison is on text, not on the parsed id: "4\n" and "44" both begin with 4, yet both
    // are replaced by "4".
    for (auto [held, after, kept] :
         {Case{"4", "4", true}, Case{"4\n", "4", false}, Case{"5", "4", false},
          Case{"", "4", false}, Case{"44", "4", false}}) {
        WriteLanguageFile(held);
        const ino_t before = inode();
        CSystemSettings settings;
        settings.Load();
        settings.LanguageId = 4;
        ASSERT_TRUE(settings.Save(false));
        EXPECT_EQ(LanguageFile(), after) << "held " << held;
        EXPECT_EQ(inode() == before, kept) << "held " << held;
    }
}

// A later start leaves the versions the board reported last in place (the
// registry file is not saved again); the board's report then replaces them.
TEST_F(SystemSettings, StartKeepsTheStoredBoardVersions) {
    SeedComplete();
    CSystemSettings reported;
    reported.Load();
    reported.FirmwareVersion = u"1.2";
    reported.RfSerialNumber = u"RF4711";
    ASSERT_TRUE(reported.SaveVersions());
    // The registry is backed by registry.txt in the root; a new inode after Initialize would mean
    // it was saved again.
    const auto file = root_.path() / "registry.txt";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    CSystemSettings next;
    next.Initialize();
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // ApplicationVersion already matches and the other versions are already stored, so the
    // start-up version save changes nothing and the file is not rewritten.
    EXPECT_EQ(after.st_ino, before.st_ino) << "nothing changed: no save";
    auto key = AppKey();
    EXPECT_EQ(Text(*key, u"FirmwareVersion"), u"1.2");
    EXPECT_EQ(Text(*key, u"RfSerialNumber"), u"RF4711");
    // No board ever reported a keypad version, so it still holds the "Unknown" written at the
    // first start.
    EXPECT_EQ(Text(*key, u"KeypadVersion"), u"Unknown");
    EXPECT_EQ(Text(*key, u"ApplicationVersion"), u"1.6.20130314");

    next.FirmwareVersion = u"1.3";
    // SaveVersions, unlike the start-up save, overwrites whatever is stored.
    ASSERT_TRUE(next.SaveVersions());
    EXPECT_EQ(Text(*AppKey(), u"FirmwareVersion"), u"1.3");
}

TEST_F(SystemSettings, SaveWithoutDefaultsKeepsFileNamesAndDebug) {
    SeedComplete();
    auto key = AppKey();
    key->SetString(u"DspFile", plat::REG_SZ, u"Custom.bin");
    // Debug and the file names are written only by a defaults save, so these stored values must
    // outlast a plain Save.
    SetDword(*key, u"Debug", 0x10);
    CSystemSettings settings;
    ASSERT_TRUE(settings.Load());
    settings.Debug = 0x20;
    settings.DspFile = u"Other.bin";
    settings.AlertTimeout = 1234;
    settings.OverTemps = 3;
    ASSERT_TRUE(settings.Save(false));
    EXPECT_EQ(Text(*key, u"DspFile"), u"Custom.bin");
    EXPECT_EQ(Dword(*key, u"Debug"), 0x10u);
    // Ordinary fields are written from the object, so the changed values reach the registry.
    EXPECT_EQ(Dword(*key, u"AlertTimeout"), 1234u);
    EXPECT_EQ(Dword(*key, u"OverTemps"), 3u);
}

TEST_F(SystemSettings, DeviceModelKeepsOnlyKnownModels) {
    CSystemSettings settings;
    // Without a key, and then without a value, the construction default 6 is returned.
    EXPECT_EQ(settings.ReadDeviceModel(), 6u) << "no key";
    auto key = AppKey();
    EXPECT_EQ(settings.ReadDeviceModel(), 6u) << "no value";
    // Only 6, 263, 517 and 519 are kept; any other word, including 518 and 0, reads as 6.
    for (auto [stored, read] : std::initializer_list<std::pair<uint32_t, uint32_t>>{
             {6, 6}, {263, 263}, {517, 517}, {519, 519}, {518, 6}, {0, 6}, {0x1207, 6}}) {
        SetDword(*key, u"DeviceModel", stored);
        EXPECT_EQ(settings.ReadDeviceModel(), read) << stored;
    }
    // A string holding a kept number is still rejected because it is not a DWORD.
    key->SetString(u"DeviceModel", plat::REG_SZ, u"519");
    EXPECT_EQ(settings.ReadDeviceModel(), 6u);

    // 0x205 is 517, one of the kept models.
    settings.SetDeviceModel(0x205);
    ASSERT_TRUE(settings.WriteDeviceModel());
    EXPECT_EQ(Dword(*key, u"DeviceModel"), 0x205u);
}

TEST_F(SystemSettings, IdentityFromTheRegistry) {
    CSystemSettings settings;
    // With no Ident key and no stored serial, the board name is empty and the serial is
    // "00000001".
    EXPECT_EQ(settings.ReadBoardName(), u"");
    EXPECT_EQ(settings.ReadUnitSerialNumber(), u"00000001");
    // The board name comes from HKEY_LOCAL_MACHINE\Ident, value "Name".
    Key(plat::hkey_local_machine(), u"Ident")->SetString(u"Name", plat::REG_SZ, u"TARNWICK");
    const char serial[] = {'1', '2', '3', '4', '5', '6', '7', '8'};  // no terminator
    // Eight binary bytes with no zero must read as eight characters, so the reader goes by the
    // value's size.
    AppKey()->SetValue(u"UnitSerialNumber", plat::REG_BINARY, serial, sizeof serial);
    settings.InitIdentity();
    EXPECT_EQ(settings.GetBoardName(), u"TARNWICK");
    EXPECT_EQ(settings.UnitSerialNumber, u"12345678");
}

TEST_F(SystemSettings, PowerOffTimes) {
    CSystemSettings settings;
    const auto path = u"SYSTEM\\CurrentControlSet\\Control\\Power";
    // With no Power key, loading fails and switching battery power-off on still reports true
    // without creating the key.
    EXPECT_FALSE(settings.LoadPowerOffTimes());
    EXPECT_TRUE(settings.SetBatteryPowerOff(true));
    EXPECT_FALSE(CRegistry().OpenKey(plat::hkey_local_machine(), path, false)) << "never created";

    auto power = Key(plat::hkey_local_machine(), path);
    SetDword(*power, u"ExtPowerOff", 60);
    // Preset to 7 to show that a missing BattPowerOff leaves the field as it was.
    settings.BattPowerOff = 7;
    EXPECT_TRUE(settings.LoadPowerOffTimes());
    EXPECT_EQ(settings.ExtPowerOff, 60u);
    EXPECT_EQ(settings.BattPowerOff, 7u) << "missing value leaves the field";
    EXPECT_TRUE(settings.SetBatteryPowerOff(false));
    EXPECT_FALSE(power->QueryValue(u"BattPowerOff"));
    EXPECT_TRUE(settings.SetBatteryPowerOff(true));
    // Switching off deletes the value; switching on writes 300.
    EXPECT_EQ(Dword(*power, u"BattPowerOff"), 300u);
}

// ---- printers ----

class Printers : public SystemSettings {
  protected:
    // Base-class members are constructed first, so this key is made under the test's own root; it
    // is created if missing.
    std::unique_ptr<CRegKey> printers_ = Key(plat::hkey_local_machine(), u"Printers");

    // A printer added here has only Port and Color; the installed printer gets its Driver and
    // quality values from InstallPrinter.
    void AddPrinter(std::u16string_view name, std::u16string_view port = u"LPT2:") {
        auto key = printers_->OpenSubKey(name, true);
        key->SetString(u"Port", plat::REG_SZ, port);
        key->SetString(u"Color", plat::REG_SZ, u"Mono");
    }
    std::vector<core::Text> SubKeys() const {
        std::vector<core::Text> names;
        while (auto name = printers_->EnumSubKey(uint32_t(names.size()))) names.push_back(*name);
        return names;
    }
};

TEST_F(Printers, PrunesOtherPrintersResetsPortsAndListsTheRest) {
    // Adjacent printers to delete: a walk by index that deletes as it goes
    // would skip the second of each pair.
    AddPrinter(u"Old Laser");
    AddPrinter(u"Acme 1");
    AddPrinter(u"Acme 2");
    AddPrinter(u"Pagejet Inkjet", u"COM1:");
    AddPrinter(u"Acme 3");
    AddPrinter(u"pagejet laser", u"LPT3:");
    // Ports is a subkey of Printers itself: pruning must leave it, and the printer table must skip
    // it.
    auto ports = printers_->OpenSubKey(u"Ports", true);
    const std::vector<std::pair<const char16_t*, const char16_t*>> seeded{
        {u"Port1", u"LPT1:"}, {u"Port2", u"COM1: 9600"},  {u"Port3", u"IRDA"},
        {u"Port4", u"NET0:"}, {u"Port5", u"COM1: 57600"}, {u"Port6", u"COM2:"},
        {u"Port7", u"irda"}};
    for (auto [name, port] : seeded) ports->SetString(name, plat::REG_SZ, port);
    // A binary port value is left as it is by the reset.
    ports->SetString(u"Port8", plat::REG_BINARY, u"IRDA");
    AddPrinter(u"After Ports");  // the walk ends at "Ports"

    CSystemSettings settings;
    // Initialize installs the printer later named as DefaultPrinter, then fills the printer table.
    settings.Initialize();
    ASSERT_TRUE(settings.IsPrinterInstalled());
    // The two printers before Ports that differ from the kept names are gone, while the one added
    // after Ports survives.
    EXPECT_EQ(SubKeys(), (std::vector<core::Text>{u"Pagejet Inkjet", u"pagejet laser", u"Ports",
                                                  u"After Ports"}));
    EXPECT_EQ(Text(*printers_, u"DefaultPrinter"), u"Pagejet Inkjet");
    EXPECT_TRUE(printers_->QueryValue(u"DefaultPrinter")->IsString());

    // Expected text of Port1 to Port7: COM1 with a baud rate, upper-case IRDA and NET0: become
    // empty, while LPT1:, COM2: and lower-case irda stay.
    const std::vector<const char16_t*> after{u"LPT1:", u"", u"", u"", u"", u"COM2:", u"irda"};
    for (size_t i = 0; i < after.size(); ++i) {
        auto value = ports->QueryValue(seeded[i].first);
        ASSERT_TRUE(value);
        EXPECT_TRUE(value->IsString());
        EXPECT_EQ(value->GetText(), after[i]) << i;
        if (*after[i] == 0) {
            // An emptied port is 2 bytes: an empty UTF-16 string with its terminating zero.
            EXPECT_EQ(value->GetSize(), 2u);
        }
    }
    EXPECT_TRUE(ports->QueryValue(u"Port8")->IsBinary()) << "only string ports are reset";

    auto inkjet = printers_->OpenSubKey(u"Pagejet Inkjet", false);
    // The installed printer gets a driver, quality values and colour, and its port is set to LPT1:
    // although it was added on COM1:.
    EXPECT_EQ(Text(*inkjet, u"Driver"), u"pagejethd.dll");
    EXPECT_EQ(Text(*inkjet, u"High Quality"), u"600");
    EXPECT_EQ(Text(*inkjet, u"Draft Quality"), u"300");
    EXPECT_EQ(Text(*inkjet, u"Color"), u"Color");
    EXPECT_EQ(Text(*inkjet, u"Port"), u"LPT1:");

    // Four subkeys left, one of them "Ports": three printers.
    ASSERT_EQ(settings.GetPrinterCount(), 3u);
    // Index 3 equals the count, so the result is null.
    EXPECT_FALSE(settings.GetPrinter(3));
    const CPrinterRecord* first = settings.GetPrinter(0);
    EXPECT_EQ(first->Name, u"Pagejet Inkjet");
    EXPECT_EQ(first->Port, u"LPT1:");
    EXPECT_EQ(first->Color, u"Color");
    EXPECT_EQ(first->DraftQuality, u"300");
    EXPECT_EQ(first->HighQuality, u"600");
    EXPECT_EQ(settings.GetPrinter(1)->Name, u"pagejet laser");
    EXPECT_EQ(settings.GetPrinter(1)->Port, u"LPT3:");
    // A printer key without a High Quality value gives empty text.
    EXPECT_EQ(settings.GetPrinter(1)->HighQuality, u"");
    EXPECT_EQ(settings.GetPrinter(2)->Name, u"After Ports");
}

TEST_F(Printers, SinglePrinterIsConfiguredWithoutPruning) {
    AddPrinter(u"Pagejet Inkjet");
    CSystemSettings settings;
    EXPECT_TRUE(settings.InstallPrinter(u"Pagejet Inkjet"));
    // With only one printer under Printers, no DefaultPrinter value is written.
    EXPECT_FALSE(printers_->QueryValue(u"DefaultPrinter"));
    EXPECT_EQ(Text(*printers_->OpenSubKey(u"Pagejet Inkjet", false), u"Driver"), u"pagejethd.dll");
    EXPECT_TRUE(settings.LoadPrinterTable());
    // The table stays empty although one printer key exists.
    EXPECT_EQ(settings.GetPrinterCount(), 0u);
}

TEST_F(Printers, MissingKeysInstallNothing) {
    AddPrinter(u"Acme");
    printers_->OpenSubKey(u"Ports", true);
    CSystemSettings settings;
    // The printer to install has no key, so nothing is installed, yet the other printer is still
    // pruned.
    settings.Initialize();
    EXPECT_FALSE(settings.IsPrinterInstalled());
    EXPECT_EQ(settings.GetPrinterCount(), 0u);
    EXPECT_EQ(SubKeys(), (std::vector<core::Text>{u"Ports"}));

    // Without the Printers key, both installing and listing return false.
    ASSERT_TRUE(CRegKey(plat::hkey_local_machine()).DeleteSubKey(u"Printers"));
    EXPECT_FALSE(settings.InstallPrinter(u"Pagejet Inkjet"));
    EXPECT_FALSE(settings.LoadPrinterTable());
}

TEST_F(Printers, DevModeIsBoundedByTheCallersBuffer) {
    AddPrinter(u"Pagejet Inkjet");
    CSystemSettings settings;
    std::vector<uint8_t> devmode(220);
    std::iota(devmode.begin(), devmode.end(), 0);
    // A printer with no key cannot take a device mode.
    EXPECT_FALSE(settings.SaveDevMode(u"Missing", devmode.data(), 220));
    ASSERT_TRUE(settings.SaveDevMode(u"Pagejet Inkjet", devmode.data(), 220));

    std::vector<uint8_t> buffer(300, 0xee);
    uint32_t size = 100;
    // A capacity of 100 is below the stored 220 bytes: false, with the needed size and an
    // untouched buffer.
    EXPECT_FALSE(settings.LoadDevMode(u"Pagejet Inkjet", buffer.data(), &size));
    EXPECT_EQ(size, 220u) << "the needed size";
    EXPECT_EQ(buffer[0], 0xee) << "nothing copied";

    size = 220;
    ASSERT_TRUE(settings.LoadDevMode(u"Pagejet Inkjet", buffer.data(), &size));
    EXPECT_EQ(size, 220u);
    EXPECT_TRUE(std::equal(devmode.begin(), devmode.end(), buffer.begin()));
    // Only `size` bytes are written; the byte after them keeps its filler.
    EXPECT_EQ(buffer[220], 0xee);

    // A zero-length device mode is stored; loading it succeeds with a null buffer and a size of 0.
    ASSERT_TRUE(settings.SaveDevMode(u"Pagejet Inkjet", devmode.data(), 0));
    size = 0;
    EXPECT_TRUE(settings.LoadDevMode(u"Pagejet Inkjet", nullptr, &size));
    EXPECT_EQ(size, 0u);
    size = 300;
    EXPECT_FALSE(settings.LoadDevMode(u"Missing", buffer.data(), &size));
    // A null size pointer returns false.
    EXPECT_FALSE(settings.LoadDevMode(u"Pagejet Inkjet", buffer.data(), nullptr));
}

// ---- quick texts ----

TEST_F(SystemSettings, QuickTextsRoundTripAsEightBitText) {
    CSystemSettings settings;
    // 300 characters, more than 255, round-trip whole.
    const core::Text longText(300, u'L');
    CSortedStringArray user(10, CSystemSettings::kUserTexts);
    // U+03A9 keeps only its low byte 0xA9, so it loads as U+00A9.
    for (auto text : {u"Tower B", u"\u03a9 antenna", u"Alpha"}) user.Add(text);
    user.Add(longText);
    ASSERT_TRUE(settings.SaveQuickTexts(user));

    auto key = Key(plat::hkey_current_user(), u"Vorn Electronic\\Tarnwick\\UserQText");
    // Values are named QText0, QText1 and so on in sorted order, so "Alpha" comes first.
    auto first = key->QueryValue(u"QText0");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsBinary());
    EXPECT_EQ(first->GetSize(), 6u) << "\"Alpha\" and a zero byte";

    auto loaded = settings.LoadQuickTexts(CSystemSettings::kUserTexts);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetKind(), CSystemSettings::kUserTexts);
    ASSERT_EQ(loaded->GetCount(), 4u);
    std::vector<core::Text> texts;
    for (uint32_t i = 0; i < loaded->GetCount(); ++i) texts.push_back(*loaded->GetAt(i));
    EXPECT_EQ(texts, (std::vector<core::Text>{u"Alpha", longText, u"Tower B", u"\u00a9 antenna"}))
        << "characters above 255 keep their low 8 bits";

    // A shorter list replaces the longer one; the other kind is apart.
    CSortedStringArray shorter(10, CSystemSettings::kUserTexts);
    shorter.Add(u"Only");
    ASSERT_TRUE(settings.SaveQuickTexts(shorter));
    // One value left: saving removes the QText values beyond the new list's length.
    EXPECT_EQ(key->GetValueCount(), 1u);
    EXPECT_EQ(settings.LoadQuickTexts(CSystemSettings::kUserTexts)->GetCount(), 1u);
    // A kind with no stored values loads as an empty list, not null.
    EXPECT_EQ(settings.LoadQuickTexts(CSystemSettings::kLocationTexts)->GetCount(), 0u);
}

TEST_F(SystemSettings, QuickTextValuesAreTakenByTheirOwnSize) {
    auto key = Key(plat::hkey_current_user(), u"Vorn Electronic\\Tarnwick\\LocationQText");
    // "Roof" has no terminator, "Mast" stops at its zero byte before "junk", and a zero-size value
    // gives empty text; the list sorts them as "", "Mast", "Roof".
    key->SetValue(u"QText0", plat::REG_BINARY, "Roof", 4);  // no terminator
    key->SetValue(u"QText1", plat::REG_BINARY, "Mast\0junk", 9);
    key->SetValue(u"QText2", plat::REG_BINARY, "", 0);
    CSystemSettings settings;
    auto loaded = settings.LoadQuickTexts(CSystemSettings::kLocationTexts);
    ASSERT_EQ(loaded->GetCount(), 3u);
    EXPECT_EQ(*loaded->GetAt(0), u"");
    EXPECT_EQ(*loaded->GetAt(1), u"Mast");
    EXPECT_EQ(*loaded->GetAt(2), u"Roof");
}

// Kinds 2 and -1 are refused, and no application key is created on the way.
TEST_F(SystemSettings, QuickTextKindsOtherThanUserAndLocationAreRefused) {
    CSystemSettings settings;
    CSortedStringArray other(10, 2);
    other.Add(u"x");
    EXPECT_FALSE(settings.SaveQuickTexts(other));
    EXPECT_FALSE(settings.LoadQuickTexts(2));
    EXPECT_FALSE(settings.LoadQuickTexts(-1));
    EXPECT_FALSE(CRegistry().OpenKey(plat::hkey_current_user(), kAppPath, false));
}

}  // namespace
