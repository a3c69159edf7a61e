// Sounds by file name through the recording sink, the wave reader against
// hand-made bytes and broken files, and the device image's tones read back
// by Python's own wave module.
#include "platform/sound/sound.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/framework/system_services.h"
#include "platform/fs/tests/test_support.h"

namespace plat {
namespace {

using celvane_test::TempRoot;

// 44-byte header of a mono 16-bit 8000 Hz file with four samples, by hand.
std::vector<uint8_t> tiny_wave() {
    // The vector holds 52 bytes: the 44-byte header followed by 8 data bytes, which at one channel
    // of two-byte samples are the four frames the parser must report.
    return {'R', 'I', 'F', 'F', 44, 0, 0,    0,    'W', 'A', 'V',  'E',  'f', 'm', 't', ' ', 16, 0,
            0,   0,   1,   0,   1,  0, 0x40, 0x1F, 0,   0,   0x80, 0x3E, 0,   0,   2,   0,   16, 0,
            'd', 'a', 't', 'a', 8,  0, 0,    0,    1,   0,   2,    0,    3,   0,   4,   0};
}

// Checks parse_wave on one well-formed file and three ill-formed ones, then that encode_wave turns
// the parsed result back into exactly the original bytes.
TEST(Sound, ParsesPcmAndRefusesWhatIsNotOne) {
    auto wave = parse_wave(tiny_wave());
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->channels, 1);
    EXPECT_EQ(wave->sample_rate, 8000u);
    EXPECT_EQ(wave->bits_per_sample, 16);
    // The four frames come from 8 data bytes divided by 1 channel times 2 bytes per sample.
    EXPECT_EQ(wave->frame_count(), 4u);

    auto truncated = tiny_wave();
    // Cutting 52 bytes down to 48 leaves 4 of the 8 data bytes, so the whole parse is expected to
    // fail rather than return a shorter wave.
    truncated.resize(48);  // the data chunk claims more than is there
    EXPECT_FALSE(parse_wave(truncated));
    auto compressed = tiny_wave();
    compressed[20] = 2;  // not PCM
    EXPECT_FALSE(parse_wave(compressed));
    // Four bytes alone are far shorter than the header and must be refused.
    EXPECT_FALSE(parse_wave({'R', 'I', 'F', 'F'}));
    // The round trip must be byte for byte, so every header field encode_wave writes has to match
    // the hand-made one.
    EXPECT_EQ(encode_wave(*wave), tiny_wave());
}

// Writes one good and one malformed file into the temp root's Windows folder, then checks that a
// bare name is looked up there, that missing, malformed and empty names fail, and that only
// successful plays are recorded.
TEST(Sound, BareNamesPlayFromWindowsAndMissingFilesPlayNothing) {
    TempRoot root("sound");
    const std::vector<uint8_t> bytes = tiny_wave();
    root.Write("Windows/question.wav", std::string(bytes.begin(), bytes.end()));
    root.Write("Windows/broken.wav", "RIFF....WAVEjunk");
    // The recorder is cleared first so the size check below counts this test's plays alone.
    clear_played_sounds();
    EXPECT_TRUE(play_sound(u"question.wav", SND_FILENAME | SND_SYNC));
    EXPECT_FALSE(play_sound(u"critical.wav", SND_FILENAME | SND_SYNC));
    EXPECT_FALSE(play_sound(u"broken.wav", SND_FILENAME | SND_SYNC));
    EXPECT_FALSE(play_sound(u"", SND_FILENAME));
    // The full device path names the same file as the bare name, played here without waiting.
    EXPECT_TRUE(play_sound(u"\\Windows\\question.wav", SND_FILENAME | SND_ASYNC));
    const auto played = played_sounds();
    // Three calls fail and two succeed; failures leave no entry.
    ASSERT_EQ(played.size(), 2u);
    // A bare-name play is recorded under its resolved full path, not as given.
    EXPECT_EQ(played[0].source, u"\\Windows\\question.wav");
    // SND_SYNC gives wait true; the SND_ASYNC play gives false.
    EXPECT_TRUE(played[0].wait);
    EXPECT_FALSE(played[1].wait);
    EXPECT_EQ(played[0].wave.frame_count(), 4u);
}

// A sink that only counts plays, to show which plays reach it.
struct CountingSink : ISoundSink {
    int plays = 0;
    void play(const PlayedSound&) override { ++plays; }
};

TEST(Sound, ASinkInFrontHearsEverySound) {
    auto sink = std::make_shared<CountingSink>();
    set_sound_sink(sink);
    play_wave(make_tone(440, 10), true);
    set_sound_sink(nullptr);
    play_wave(make_tone(440, 10), true);
    // Only the play made while the sink was installed reaches it; after set_sound_sink(nullptr)
    // the count stays at 1.
    EXPECT_EQ(sink->plays, 1);
}

// Plays each beep type once and checks that each is recorded with its type, without waiting,
// lasting 30 to 300 ms, and with its own samples.
TEST(Sound, MessageBeepsAreShortTonesOfTheirOwn) {
    clear_played_sounds();
    const uint32_t types[] = {0x00, 0x10, 0x20, 0x30, 0x40};
    for (uint32_t type : types) message_beep(type);
    const auto played = played_sounds();
    ASSERT_EQ(played.size(), std::size(types));
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(types[i]);
        EXPECT_EQ(played[i].beep, types[i]);
        EXPECT_FALSE(played[i].wait) << "a beep does not hold its caller";
        EXPECT_GE(played[i].wave.duration_ms(), 30u);
        EXPECT_LE(played[i].wave.duration_ms(), 300u);
        // Type 0x40 skips the distinctness check, since the last assertion expects it to share
        // type 0's samples.
        for (size_t j = 0; j < i && types[i] != 0x40; ++j) {
            EXPECT_NE(played[i].wave.samples, played[j].wave.samples) << "like " << types[j];
        }
    }
    // played[4] is 0x40 and played[0] is 0x00, the fallback for an unrecognised type.
    EXPECT_EQ(played[4].wave.samples, played[0].wave.samples) << "unknown types sound as 0";
}

// Runs celvane-tones on a temp folder, then reads each written file with Python's wave module and
// with read_wave_file; both must agree, and Python must see mono, 22050 Hz, two-byte samples.
TEST(Sound, DeviceImageTonesAreWavesPythonReads) {
    TempRoot root("tones");
    const std::string tool = (celvane_test::build_bin() / "celvane-tones").string();
    // std::system returns 0 here only when the shell ran the tool and it exited with status 0.
    ASSERT_EQ(std::system(("'" + tool + "' '" + (root.path() / "Windows").string() + "'").c_str()),
              0);
    for (const char* name : {"critical.wav", "criticl.wav", "question.wav", "menusel.wav",
                             "startup.wav", "exclam.wav", "default.wav", "close.wav"}) {
        const std::string py =
            "/usr/bin/python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
            "print(w.getnchannels(), w.getframerate(), w.getsampwidth(), "
            "w.getnframes())\" '" +
            (root.path() / "Windows" / name).string() + "'";
        FILE* p = popen(py.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[128] = {};
        ASSERT_NE(fgets(line, sizeof line, p), nullptr) << name;
        pclose(p);
        int ch = 0, rate = 0, width = 0, frames = 0;
        ASSERT_EQ(std::sscanf(line, "%d %d %d %d", &ch, &rate, &width, &frames), 4) << line;
        EXPECT_EQ(ch, 1);
        EXPECT_EQ(rate, 22050);
        EXPECT_EQ(width, 2);
        // 22050 / 50 = 441, the number of frames in 20 ms at 22050 Hz.
        EXPECT_GT(frames, 22050 / 50) << name;  // at least 20 ms
        // The same file, read through sound_path from its bare name, must report the frame count
        // Python saw.
        auto wave = read_wave_file(sound_path(std::u16string(name, name + std::strlen(name))));
        ASSERT_TRUE(wave) << name;
        EXPECT_EQ(static_cast<int>(wave->frame_count()), frames);
    }
}

// What a user can get wrong on the command line is answered in one line:
// help on standard output, a missing folder or a stray option refused.
TEST(Sound, TonesToolAnswersHelpAndBadArgumentsInOneLine) {
    // Each case runs the tool with stdout and stderr sent to files, then checks the exit status
    // and that the expected stream holds exactly one non-empty line.
    TempRoot root("tones-args");
    const std::string tool = (celvane_test::build_bin() / "celvane-tones").string();
    const std::string missing = (root.path() / "no such folder").string();
    struct Case {
        std::string args;
        int status;
        bool on_stdout;
    };
    for (const Case& c : {Case{"--help", 0, true}, Case{"'" + missing + "'", 2, false},
                          Case{"--bogus", 2, false}, Case{"", 2, false}}) {
        const std::string out = (root.path() / "out.txt").string();
        const std::string err = (root.path() / "err.txt").string();
        const int raw =
            std::system(("'" + tool + "' " + c.args + " >'" + out + "' 2>'" + err + "'").c_str());
        // WEXITSTATUS pulls the exit code out of the raw status that std::system returns.
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.args;
        std::ifstream said(c.on_stdout ? out : err);
        std::string first, second;
        std::getline(said, first);
        EXPECT_FALSE(first.empty()) << c.args;
        // A second successful getline would mean the tool wrote more than one line.
        EXPECT_FALSE(std::getline(said, second)) << c.args << ": more than one line";
        // Being handed a missing folder must never create it.
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

}  // namespace
}  // namespace plat
