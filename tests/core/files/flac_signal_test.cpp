/*
 * Checks the FLAC signal store from writing to reading back. Samples written through
 * CreateSignalFiles must come back through OpenSignal rounded to the 24-bit grid of
 * SignalFullScale, with clipping, ties to even and NaN, and Seek must land on any sample. A writer
 * cut off before Finish is rebuilt from the bytes that were on disk, and CopySignal must turn that
 * torn file into a whole copy with its presentations index. Create, open and copy failures must
 * report errno values. Noise gives deterministic input and Quantised the value each sample must
 * read back as.
 */
#include "platform/flac_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/file_fixtures.h"

namespace kmx::platform {
namespace {

using testing::TempDir;

// Only the sample rate is set; every other index field keeps its default.
files::SignalIndex Header(double rate) {
    files::SignalIndex index;
    index.SampleRate = rate;
    return index;
}

// A second of noise with pulses, as a spike input looks.
std::vector<float> Noise(std::size_t n) {
    std::vector<float> s(n);
    // Fixed seed, so every run writes the same samples and a failure repeats.
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        // Linear congruential step; the unsigned arithmetic wraps modulo 2^32.
        x = x * 1664525u + 1013904223u;
        // (x >> 8) % 2001 lies in 0..2000, so each sample lies between -0.05 and 0.05 in steps of
        // 0.00005.
        s[i] = static_cast<float>((x >> 8) % 2001) / 20000.0f - 0.05f;
        // Four samples of 0.9 every 997 (i % 997 of 0 to 3) stand in for the pulses.
        if (i % 997 < 4) s[i] = 0.9f;
    }
    return s;
}

std::vector<float> ReadAll(const std::string& path, double& rate) {
    int error = 0;
    auto source = OpenSignal(path, error);
    // A failed open reports the path and errno and gives no samples, so the caller's size checks
    // fail instead of indexing an empty vector.
    EXPECT_TRUE(source) << path << " " << error;
    if (!source) return {};
    rate = source->SampleRate();
    std::vector<float> all, block(1000);
    // Reads blocks of 1000 until Read returns 0. Only the first n of each block are appended, so a
    // short last block adds no stale values.
    for (std::size_t n; (n = source->Read(block.data(), block.size())) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    return all;
}

float Quantised(float x) {
    const double v =
        std::clamp(std::nearbyint(x * SignalFullScale), -SignalFullScale, SignalFullScale - 1.0);
    return static_cast<float>(v / SignalFullScale);
}

TEST(FlacSignal, WhatIsWrittenReadsBackAs24BitSamplesAtItsRate) {
    TempDir dir;
    const std::string path = dir.Path("Daten.flac");
    std::vector<float> samples = Noise(96000);
    samples[5] = 1.5f;  // clipped
    samples[6] = -1.0f;
    // Halfway between two steps: to the even one, in blocks of four and in a block's rest.
    const float step = static_cast<float>(1.0 / SignalFullScale);
    // Samples 7, 10 and 50000 keep 2.5 steps. The first write holds 50001 samples, so 50000 is the
    // one left over after its blocks of four.
    for (const std::size_t at : {7u, 8u, 9u, 10u, 50000u}) samples[at] = 2.5f * step;
    samples[8] = -1.5f * step;
    samples[9] = 0.5f * step;
    samples[11] = std::nanf("");  // the largest value, never one outside the 24 bits
    int error = 0;
    auto writer = CreateSignalFiles(path, Header(96000.0), error);
    ASSERT_TRUE(writer) << error;
    // The two writes split the data mid-block, so the writer has to carry the rest of one call
    // into the next.
    ASSERT_TRUE(writer->Write(samples.data(), 50001));
    ASSERT_TRUE(writer->Write(samples.data() + 50001, samples.size() - 50001));
    // The end line records 96000 samples, read back below as EndSamples.
    ASSERT_TRUE(writer->AppendIndex(files::SignalEndLine(96000, 0)));
    ASSERT_TRUE(writer->Sync());
    ASSERT_TRUE(writer->Finish());
    // The writer is gone before the file is opened for reading.
    writer.reset();

    double rate = 0.0;
    const std::vector<float> read = ReadAll(path, rate);
    EXPECT_EQ(rate, 96000.0);
    ASSERT_EQ(read.size(), samples.size());
    // 1.5 clips to the largest code, one step below 1.0, while -1.0 is exactly the lowest code.
    EXPECT_EQ(read[5], static_cast<float>((SignalFullScale - 1.0) / SignalFullScale));
    EXPECT_EQ(read[6], -1.0f);
    EXPECT_EQ(read[7], 2 * step);
    EXPECT_EQ(read[8], -2 * step);
    EXPECT_EQ(read[9], 0.0f);
    EXPECT_EQ(read[50000], 2 * step);
    EXPECT_EQ(read[11], read[5]);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // NaN has no quantised value to compare with, so sample 11 is checked only against read[5]
        // above.
        if (i == 11) continue;
        ASSERT_EQ(read[i], Quantised(samples[i])) << i;
    }

    // The index lies beside the signal, named after it with .presentations.tsv in place of .flac.
    const auto index = ReadSignalIndexFile(dir.Path("Daten.presentations.tsv"), error);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->SampleRate, 96000.0);
    EXPECT_EQ(index->EndSamples, 96000u);

    // Seeking anywhere, and back to the start.
    auto source = OpenSignal(path, error);
    ASSERT_TRUE(source);
    float x[3];
    // A seek into the middle and one back to 0 must give what the sequential read gave.
    ASSERT_TRUE(source->Seek(70001));
    ASSERT_EQ(source->Read(x, 3), 3u);
    EXPECT_EQ(x[0], read[70001]);
    EXPECT_EQ(x[2], read[70003]);
    ASSERT_TRUE(source->Seek(0));
    ASSERT_EQ(source->Read(x, 1), 1u);
    EXPECT_EQ(x[0], read[0]);
}

TEST(FlacSignal, AFileCutOffByACrashReadsUpToItsLastFrameAndACopyMakesItWhole) {
    TempDir dir;
    const std::string path = dir.Path("kalomedrix-messung.flac");
    const std::vector<float> samples = Noise(48000 * 3);
    int error = 0;
    auto writer = CreateSignalFiles(path, Header(48000.0), error);
    ASSERT_TRUE(writer);
    files::SignalPresentation p;
    p.PointText = "1;2";
    p.Frames = {100, 4800, 0, 0.0};
    ASSERT_TRUE(writer->AppendIndex(files::SignalPresentationLine(p)));
    ASSERT_TRUE(writer->Write(samples.data(), samples.size()));
    // The program is killed here: what the system holds is all there is, a frame torn off.
    std::string bytes = testing::ReadBytes(path);
    // Cuts 100 bytes off the bytes on disk while the writer still lives, so the last frame is
    // torn.
    bytes.resize(bytes.size() - 100);
    const std::string index = testing::ReadBytes(dir.Path("kalomedrix-messung.presentations.tsv"));
    // Destroying the writer may complete its files, so the captured bytes are written back only
    // after it is gone.
    writer.reset();
    testing::WriteBytes(path, bytes);
    // Adds a trailing index line cut short, as an interrupted append leaves it. The copy below
    // still holds exactly one presentation.
    testing::WriteBytes(dir.Path("kalomedrix-messung.presentations.tsv"), index + "1\t2\t");

    double rate = 0.0;
    const std::vector<float> read = ReadAll(path, rate);
    EXPECT_EQ(rate, 48000.0);
    // Only the tail is lost: fewer samples than were written, but less than 8192 short. Every
    // sample that is read matches its quantised input.
    EXPECT_GT(read.size(), samples.size() - 2 * 4096);
    EXPECT_LT(read.size(), samples.size());
    for (std::size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], Quantised(samples[i])) << i;

    // The copy holds exactly the readable samples, and its index's EndSamples is their count.
    ASSERT_TRUE(CopySignal(path, dir.Path("Daten.flac"), error)) << error;
    EXPECT_EQ(ReadAll(dir.Path("Daten.flac"), rate), read);
    const auto copied = ReadSignalIndexFile(dir.Path("Daten.presentations.tsv"), error);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->Presentations.size(), 1u);
    EXPECT_EQ(copied->EndSamples, read.size());
    // Exactly four files remain: the copy and its index beside the originals, with nothing else
    // left in the folder.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Daten.flac", "Daten.presentations.tsv",
                                                     "kalomedrix-messung.flac",
                                                     "kalomedrix-messung.presentations.tsv"}));
}

TEST(FlacSignal, WhatCannotBeMadeOrReadSaysWhy) {
    TempDir dir;
    int error = 0;
    // The folder does not exist, so creation fails with ENOENT.
    EXPECT_FALSE(CreateSignalFiles(dir.Path("no/such/folder/Daten.flac"), Header(48000.0), error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(OpenSignal(dir.Path("missing.flac"), error));
    EXPECT_EQ(error, ENOENT);
    // A text file named .flac must be refused as a signal.
    testing::WriteBytes(dir.Path("text.flac"), "Kalomedrix Parameterfile v1.0\r\n");
    EXPECT_FALSE(OpenSignal(dir.Path("text.flac"), error));
    EXPECT_FALSE(CopySignal(dir.Path("missing.flac"), dir.Path("Daten.flac"), error));
    // The failed copy leaves no target signal behind.
    EXPECT_FALSE(SignalExists(dir.Path("Daten.flac")));
}

}  // namespace
}  // namespace kmx::platform
