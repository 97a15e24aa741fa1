// The launcher's reading of ffmpeg command lines and its rewrites of the old
// dialect, without running anything.
#include <gtest/gtest.h>

#include "amr_plan.h"
#include "amr_wb.h"
#include "command_line.h"

using namespace trivane::launcher;
using Args = std::vector<std::string>;

namespace {

// Trivane's five argument lists, between "-i <input>" and the output name.
const Args kMp4 = {"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296", "-acodec", "ac3"};
const Args kAvi = {"-f", "avi"};
const Args k3gp = {"-vcodec", "h263",  "-s",  "176x144", "-acodec", "libamr_wb",
                   "-ar",     "16000", "-ac", "1",       "-ab",     "15.85k"};
const Args kAc3 = {"-acodec", "ac3"};
const Args kAmr = {"-acodec", "libamr_wb", "-ar", "16000", "-ac", "1", "-ab", "15.85k"};

Args trivaneLine(const Args& fixed, const std::string& output) {
    Args args{"-i", "/mnt/sd/in put.avi"};
    args.insert(args.end(), fixed.begin(), fixed.end());
    args.push_back(output);
    return args;
}

Args concat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(LegacyBitRate, BareNumbersBelowAThousandAreKilobits) {
    struct Case {
        const char* value;
        std::optional<std::string> expect;
    } cases[] = {
        {"296", "296k"}, {"15.85", "15.85k"}, {"999", "999k"}, {"0.5", "0.5k"}, {"1000", {}},
        {"64000", {}},   {"296k", {}},        {"15.85k", {}},  {"1.5M", {}},    {"", {}},
        {".", {}},       {"-1", {}},          {"1e2", {}},     {"abc", {}},     {"1.2.3", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(legacyBitRate(c.value), c.expect) << c.value;
}

TEST(BitRate, ParsesUnitsAndTheOldKilobitReading) {
    struct Case {
        const char* value;
        std::optional<double> expect;
    } cases[] = {
        {"15.85k", 15850}, {"15850", 15850}, {"15.85", 15850}, {"23.85K", 23850},
        {"0.5M", 500000},  {"x", {}},        {"12q", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(bitRateOf(c.value), c.expect) << c.value;
}

TEST(AmrWbMode, HighestModeNotAboveTheRequestedRate) {
    struct Case {
        std::optional<double> rate;
        int mode;
    } cases[] = {
        {15850, 4}, {15849, 3}, {6600, 0},  {1000, 0},  {8850, 1},   {12650, 2}, {14250, 3},
        {18250, 5}, {19850, 6}, {23050, 7}, {23850, 8}, {128000, 8}, {14000, 2}, {{}, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(amrWbMode(c.rate), c.mode) << (c.rate ? *c.rate : -1);
}

TEST(ParseCommandLine, TellsOptionsValuesAndFilesApart) {
    const CommandLine cl =
        parseCommandLine({"-y", "-ss", "1", "-i", "-in-", "-metadata", "title=-x", "-nostdin",
                          "-an", "-c:v", "mpeg4", "first.mp4", "-vn", "second", "-", "--", "-odd"});
    ASSERT_FALSE(cl.untouchable);
    ASSERT_EQ(cl.inputs.size(), 1u);
    EXPECT_EQ(cl.file(cl.inputs[0]), "-in-");
    ASSERT_EQ(cl.inputs[0].options.size(), 1u);
    EXPECT_EQ(cl.inputs[0].options[0].name, "ss");

    ASSERT_EQ(cl.globals.size(), 2u);
    EXPECT_EQ(cl.globals[0].name, "y");
    EXPECT_EQ(cl.globals[1].name, "nostdin");

    std::vector<std::string> outputs;
    for (const FileGroup& g : cl.outputs) outputs.push_back(cl.file(g));
    EXPECT_EQ(outputs, (Args{"first.mp4", "second", "-", "-odd"}));
    ASSERT_EQ(cl.outputs[0].options.size(), 3u);
    EXPECT_EQ(cl.outputs[0].options[2].name, "c");
    EXPECT_EQ(cl.outputs[0].options[2].specifier, "v");
    EXPECT_EQ(videoCodecOf(cl, cl.outputs[0]), "mpeg4");
    EXPECT_TRUE(hasFlag(cl.outputs[0], "an"));
    EXPECT_TRUE(hasFlag(cl.outputs[1], "vn"));
}

TEST(ParseCommandLine, HelpRequestsAndMissingValuesAreLeftToFfmpeg) {
    for (const Args& args : {Args{"-h", "encoder=ac3"}, Args{"-encoders"}, Args{"-version"},
                             Args{"-i", "in", "-b"}, Args{"-i"}}) {
        const CommandLine cl = parseCommandLine(args);
        EXPECT_TRUE(cl.untouchable) << args[0];
        EXPECT_EQ(modernize(cl, {}), args);
    }
}

TEST(Modernize, TrivaneLinesInTodaysDialect) {
    const EncoderSupport none;
    const EncoderSupport amr{true, true};
    struct Case {
        Args line;
        EncoderSupport support;
        Args expect;
    } cases[] = {
        // The video bit rate was given in kbit/s.
        {trivaneLine(kMp4, "o.mp4"), none,
         trivaneLine(
             {"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296k", "-acodec", "ac3"},
             "o.mp4")},
        {trivaneLine(kAvi, "o"), none, trivaneLine(kAvi, "o")},
        {trivaneLine(kAc3, "o.ac3"), none, trivaneLine(kAc3, "o.ac3")},
        // Today's AMR-WB encoder, where ffmpeg has it.
        {trivaneLine(kAmr, "o.amr"), amr,
         trivaneLine({"-acodec", "libvo_amrwbenc", "-ar", "16000", "-ac", "1", "-ab", "15.85k"},
                     "o.amr")},
        {trivaneLine(kAmr, "o.amr"), none, trivaneLine(kAmr, "o.amr")},
        // Names without an extension get the container the codecs ask for.
        {trivaneLine(kMp4, "clip"), none,
         trivaneLine({"-vcodec", "mpeg4", "-s", "320x240", "-r", "15", "-b", "296k", "-acodec",
                      "ac3", "-f", "mp4"},
                     "clip")},
        {trivaneLine(k3gp, "clip"), amr,
         trivaneLine({"-vcodec", "h263", "-s", "176x144", "-acodec", "libvo_amrwbenc", "-ar",
                      "16000", "-ac", "1", "-ab", "15.85k", "-f", "3gp"},
                     "clip")},
        {trivaneLine(kAc3, "song"), none, trivaneLine(concat(kAc3, {"-f", "ac3"}), "song")},
        {trivaneLine(kAmr, "My song. live"), amr,
         trivaneLine({"-acodec", "libvo_amrwbenc", "-ar", "16000", "-ac", "1", "-ab", "15.85k",
                      "-f", "amr"},
                     "My song. live")},
        // Everything else reaches ffmpeg as it was.
        {{"-i", "a b", "-b:v", "296", "-ab", "64", "-c:a", "libamr_nb", "-metadata", "c=-b",
          "x.3gp"},
         amr,
         {"-i", "a b", "-b:v", "296", "-ab", "64k", "-c:a", "libopencore_amrnb", "-metadata",
          "c=-b", "x.3gp"}},
        {{"-i", "in", "-b", "296", "a.mp4", "-b", "100", "b.avi"},
         none,
         {"-i", "in", "-b", "296k", "a.mp4", "-b", "100k", "b.avi"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modernize(parseCommandLine(c.line), c.support), c.expect)
            << testing::PrintToString(c.line);
    }
}

TEST(ChosenContainer, OnlyWhereTheNameGivesFfmpegNone) {
    struct Case {
        Args line;
        std::optional<std::string> expect;
    } cases[] = {
        {trivaneLine(kMp4, "/a.b/clip"), "mp4"},
        {trivaneLine(kMp4, "clip.MP4"), {}},
        {trivaneLine(kMp4, "clip.final"), "mp4"},
        {trivaneLine(k3gp, "clip.3gp"), {}},
        {trivaneLine(k3gp, "clip.2"), "3gp"},
        {trivaneLine({"-vcodec", "mpeg4", "-acodec", "libamr_wb"}, "clip"), "3gp"},
        {trivaneLine(kAvi, "clip"), {}},
        {trivaneLine(kAmr, "-"), "amr"},
        {trivaneLine(kAmr, "pipe:1"), "amr"},
        {trivaneLine(kAmr, "file:song"), "amr"},
        {trivaneLine(kAmr, "song:live"), "amr"},
        {trivaneLine(kAmr, "rtp://host:1234"), {}},
        {trivaneLine(concat(kMp4, {"-vn"}), "song"), "ac3"},
        {trivaneLine({"-acodec", "libmp3lame"}, "song"), "mp3"},
        {trivaneLine({"-vcodec", "copy", "-acodec", "ac3"}, "clip"), {}},
        {trivaneLine({"-s", "320x240"}, "clip"), {}},
    };
    for (const Case& c : cases) {
        const CommandLine cl = parseCommandLine(c.line);
        EXPECT_EQ(chosenContainer(cl, cl.outputs.back()), c.expect) << c.line.back();
    }
}

TEST(AmrPlan, AudioOnlyOutputReadsOnlyTheEncodedStream) {
    const CommandLine cl = parseCommandLine(trivaneLine(kAmr, "song"));
    const auto plan = planOwnAmrWb(cl, "pipe:3", ".song.trivane-Ab12Cd");
    ASSERT_TRUE(plan) << plan.failure().why();
    EXPECT_FALSE(plan->withVideo);
    EXPECT_EQ(plan->mode, 4);
    // The writer never opens the user's input: its only input is the pipe.
    EXPECT_EQ(std::count(plan->mux.begin(), plan->mux.end(), "-i"), 1);
    EXPECT_EQ(std::count(plan->mux.begin(), plan->mux.end(), "/mnt/sd/in put.avi"), 0);
    // It writes the temporary file it is given, in the container the user's
    // name calls for, and may overwrite it: the launcher has asked the user.
    EXPECT_EQ(plan->mux.back(), ".song.trivane-Ab12Cd");
    EXPECT_EQ(plan->mux[plan->mux.size() - 3], "-f");
    EXPECT_EQ(plan->mux[plan->mux.size() - 2], "amr");
    EXPECT_EQ(plan->mux.front(), "-y");
    EXPECT_EQ(std::count(plan->mux.begin(), plan->mux.end(), "pipe:3"), 1);
    // The decoder writes raw 16 kHz mono PCM to its standard output.
    EXPECT_EQ(plan->decode.back(), "pipe:1");
    EXPECT_EQ(std::count(plan->decode.begin(), plan->decode.end(), "libamr_wb"), 0);
}

TEST(AmrPlan, VideoOutputTakesVideoFromTheInputAndAudioFromThePipe) {
    const CommandLine cl = parseCommandLine(
        concat({"-n", "-y", "-i", "in.mkv", "-t", "1", "-map", "0:v", "-map", "0:a:1"},
               {"-vcodec", "h263", "-acodec", "libamr_wb", "-ab", "12.2", "out.3gp"}));
    const auto plan = planOwnAmrWb(cl, "/tmp/x/audio.amr", "out");
    ASSERT_TRUE(plan) << plan.failure().why();
    EXPECT_TRUE(plan->withVideo);
    EXPECT_EQ(plan->mode, 1);  // 12.2 read as 12.2 kbit/s: 8.85k is the highest mode below
    const Args& m = plan->mux;
    auto has = [](const Args& a, const Args& seq) {
        return std::search(a.begin(), a.end(), seq.begin(), seq.end()) != a.end();
    };
    // The user's -y and -n were for the output the launcher dealt with.
    EXPECT_EQ(std::count(m.begin(), m.end(), "-y"), 1);
    EXPECT_EQ(std::count(m.begin(), m.end(), "-n"), 0);
    EXPECT_TRUE(has(m, {"-t", "1"}));
    // The pipe is the writer's first input, so the user's input is its second.
    EXPECT_TRUE(has(m, {"-f", "amr", "-i", "/tmp/x/audio.amr", "-i", "in.mkv"}));
    EXPECT_TRUE(has(m, {"-map", "1:v", "-map", "1:a:1", "-map", "-1:a", "-map", "0:a"}));
    EXPECT_TRUE(plan->writerStartsAtOnce);
    EXPECT_TRUE(has(m, {"-c:a", "copy"}));
    EXPECT_FALSE(has(m, {"-acodec"}));
    EXPECT_FALSE(has(m, {"-ab"}));
    // The decoder gets the same audio choice and cut, but never -y: it writes no file.
    const Args& d = plan->decode;
    EXPECT_TRUE(has(d, {"-map", "0:a:1"}));
    EXPECT_TRUE(has(d, {"-t", "1"}));
    EXPECT_FALSE(has(d, {"-y"}));
}

// The writer opens the AMR-WB pipe first (it waits there for the decoder's
// first sound), so every reference to the user's inputs moves up by one,
// and the metadata ffmpeg copies by default comes from the user's input.
TEST(AmrPlan, WriterNumbersTheUsersInputsAfterThePipe) {
    const Args in = {"-i", "a.mkv", "-i", "b.mkv"};
    const Args out = {"-vcodec", "h263", "-acodec", "libamr_wb"};
    const Args defaultMetadata = {"-map_metadata", "1", "-metadata", "creation_time="};
    struct Case {
        Args outputOptions;
        std::vector<Args> expect;  // each in this order in the writer's line
        std::vector<Args> absent;
    } cases[] = {
        {{},
         {{"-f", "amr", "-i", "pipe:3", "-i", "a.mkv", "-i", "b.mkv"},
          defaultMetadata,
          {"-map", "1:V:0?", "-map", "0:a", "-c:a", "copy"}},
         {{"-map", "1:a"}, {"-map", "2:V:0?"}}},
        {{"-map", "1:v:0", "-map", "-0:s", "-map", "0:a:1?"},
         {{"-map", "2:v:0", "-map", "-1:s", "-map", "1:a:1?", "-map", "-1:a", "-map", "-2:a",
           "-map", "0:a"}},
         {}},
        {{"-map", "0:v,1:v"}, {{"-map", "1:v,2:v"}}, {}},
        // -1 is "none" for these two; a global metadata choice of the user's
        // replaces the default one.
        {{"-map_metadata", "-1", "-map_chapters", "1"},
         {{"-map_metadata", "-1", "-map_chapters", "2"}},
         {defaultMetadata}},
        {{"-map_metadata:g", "1:g"}, {{"-map_metadata:g", "2:g"}}, {defaultMetadata}},
        // Only stream metadata chosen: the global metadata still comes by default.
        {{"-map_metadata:s:v", "0:s:v"}, {defaultMetadata, {"-map_metadata:s:v", "1:s:v"}}, {}},
        {{"-t", "5"}, {{"-metadata", "duration="}}, {}},
        {{"-map", "[v]"}, {{"-map", "[v]", "-map", "-1:a"}}, {}},
    };
    auto has = [](const Args& a, const Args& seq) {
        return std::search(a.begin(), a.end(), seq.begin(), seq.end()) != a.end();
    };
    for (const Case& c : cases) {
        const Args line = concat(concat(in, c.outputOptions), concat(out, {"o.3gp"}));
        const auto plan = planOwnAmrWb(parseCommandLine(line), "pipe:3", "o");
        ASSERT_TRUE(plan) << plan.failure().why();
        SCOPED_TRACE(testing::PrintToString(plan->mux));
        EXPECT_TRUE(plan->writerStartsAtOnce);
        for (const Args& e : c.expect) EXPECT_TRUE(has(plan->mux, e)) << testing::PrintToString(e);
        for (const Args& a : c.absent) EXPECT_FALSE(has(plan->mux, a)) << testing::PrintToString(a);
    }
}

// A filter graph names the inputs in words the launcher leaves alone: they
// keep their numbers, the pipe comes last, and the writer waits for sound
// before it starts.
TEST(AmrPlan, FilterGraphKeepsTheInputsFirst) {
    const CommandLine cl =
        parseCommandLine({"-filter_complex", "[0:v]scale=176:144[v]", "-i", "a.mkv", "-map", "[v]",
                          "-acodec", "libamr_wb", "o.3gp"});
    const auto plan = planOwnAmrWb(cl, "pipe:3", "o");
    ASSERT_TRUE(plan) << plan.failure().why();
    EXPECT_FALSE(plan->writerStartsAtOnce);
    const Args& m = plan->mux;
    auto has = [&](const Args& seq) {
        return std::search(m.begin(), m.end(), seq.begin(), seq.end()) != m.end();
    };
    EXPECT_TRUE(has({"-i", "a.mkv", "-f", "amr", "-i", "pipe:3"}));
    EXPECT_TRUE(has({"-map", "[v]", "-map", "-0:a", "-map", "1:a"}));
    EXPECT_FALSE(has({"-map_metadata"}));
}

TEST(AmrPlan, RefusesWhatTwoRunsCannotDo) {
    const auto twoOutputs =
        planOwnAmrWb(parseCommandLine(concat(trivaneLine(kAmr, "a.amr"), {"b.amr"})), "/f", "o");
    ASSERT_FALSE(twoOutputs);
    EXPECT_EQ(twoOutputs.failure().why(),
              "AMR-WB (libamr_wb) needs a single output file per run on this ffmpeg");
    const auto stdinTwice =
        planOwnAmrWb(parseCommandLine({"-i", "-", "-acodec", "libamr_wb", "v.3gp"}), "/f", "o");
    ASSERT_FALSE(stdinTwice);
    EXPECT_EQ(stdinTwice.failure().why(),
              "cannot read standard input twice, for the AMR-WB audio and for the video");
    // Audio alone from standard input is fine.
    EXPECT_TRUE(
        planOwnAmrWb(parseCommandLine({"-i", "-", "-acodec", "libamr_wb", "a.amr"}), "/f", "o"));
}

// When the decoding run finds no sound, another writer takes the user's
// inputs alone: their own numbers, their video, and no audio at all.
TEST(AmrPlan, WithoutSoundTheWriterTakesTheInputsAloneUnderTheirOwnNumbers) {
    const Args in = {"-i", "a.mkv", "-i", "b.mkv"};
    const Args out = {"-vcodec", "h263", "-acodec", "libamr_wb", "-ab", "15.85k"};
    struct Case {
        Args outputOptions;
        std::vector<Args> expect;
        std::vector<Args> absent;
    } cases[] = {
        {{}, {{"-i", "a.mkv", "-i", "b.mkv"}, {"-map", "0:V:0?"}}, {{"-map_metadata"}}},
        {{"-map", "1:v:0", "-map_chapters", "1"},
         {{"-map", "1:v:0", "-map", "-0:a", "-map", "-1:a"}, {"-map_chapters", "1"}},
         {{"-map", "2:v:0"}}},
    };
    auto has = [](const Args& a, const Args& seq) {
        return std::search(a.begin(), a.end(), seq.begin(), seq.end()) != a.end();
    };
    for (const Case& c : cases) {
        const Args line = concat(concat(in, c.outputOptions), concat(out, {"o.3gp"}));
        const auto plan = planOwnAmrWb(parseCommandLine(line), "pipe:3", "o");
        ASSERT_TRUE(plan) << plan.failure().why();
        const Args& w = plan->videoOnly;
        SCOPED_TRACE(testing::PrintToString(w));
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w.front(), "-y");
        EXPECT_EQ(w.back(), "o");
        EXPECT_TRUE(has(w, {"-hide_banner"}));
        for (const char* audio : {"pipe:3", "-c:a", "-acodec", "-ab", "amr"})
            EXPECT_FALSE(has(w, {audio})) << audio;
        for (const Args& e : c.expect) EXPECT_TRUE(has(w, e)) << testing::PrintToString(e);
        for (const Args& a : c.absent) EXPECT_FALSE(has(w, a)) << testing::PrintToString(a);
        // The decoding run reads one more input, of no sound, after the
        // user's: their numbers stay, and it is taken only when they have none.
        EXPECT_TRUE(has(plan->decode, {"-i", "b.mkv", "-f", "lavfi", "-i",
                                       "anullsrc=channel_layout=mono:duration=0"}));
    }
    // An audio-only output has no such writer: it cannot be made without sound.
    const auto amr = planOwnAmrWb(parseCommandLine(trivaneLine(kAmr, "a.amr")), "pipe:3", "o");
    ASSERT_TRUE(amr) << amr.failure().why();
    EXPECT_TRUE(amr->videoOnly.empty());
}
