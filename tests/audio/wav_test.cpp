/*
 * Round-trips audio through WavWriter and read_wav, and feeds hand-built RIFF bytes to the reader,
 * all inside a temporary folder made per test. The writer's output is checked byte by byte: a
 * 68-byte header carrying a 40-byte format chunk tagged 0xFFFE, then 32-bit float samples. The
 * reader must also decode 16-bit PCM, skip chunks it does not use, and refuse what it cannot read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/wav_reader.h"
#include "audio/wav_writer.h"

namespace tavlet::audio {
namespace {

namespace fs = std::filesystem;

class WavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes running at once from sharing or
    // removing each other's files.
    dir_ = fs::temp_directory_path() / ("tavlet_wav_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  void write_bytes(const char* name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  fs::path dir_;
};

// Little-endian byte builders for hand-made headers: le32(100) gives the bytes 100, 0, 0, 0.
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }

TEST_F(WavTest, FloatTrackRoundTripsWithThe68ByteHeader) {
  auto writer = WavWriter::create(path("t.wav"), 2, 44'100);
  ASSERT_TRUE(writer) << writer.error();
  ASSERT_TRUE(writer->append(std::vector<float>{0.5f, -0.25f, 1.5f, -2.0f}));  // no clipping
  ASSERT_TRUE(writer->append_silence(6));
  ASSERT_TRUE(writer->finalize());
  // Ten float samples (four written plus six from three silent stereo frames) take 40 bytes after
  // the 68-byte header.
  EXPECT_EQ(fs::file_size(path("t.wav")), 68u + 40u);

  std::ifstream in(path("t.wav"), std::ios::binary);
  std::string header(68, '\0');
  in.read(header.data(), 68);
  EXPECT_EQ(header.substr(0, 4), "RIFF");
  // The RIFF size excludes its own first 8 bytes: 108 - 8 = 100 = 60 + 40.
  EXPECT_EQ(header.substr(4, 4), le32(60 + 40));
  EXPECT_EQ(header.substr(16, 6), le32(40) + le16(0xFFFE));
  EXPECT_EQ(header.substr(60, 8), "data" + le32(40));

  auto wav = read_wav(path("t.wav"));
  ASSERT_TRUE(wav) << wav.error();
  EXPECT_EQ(wav->channels, 2u);
  EXPECT_EQ(wav->sample_rate_hz, 44'100u);
  // Five frames, because ten samples are split over two channels.
  EXPECT_EQ(wav->frame_count(), 5u);
  EXPECT_EQ(wav->samples, (std::vector<float>{0.5f, -0.25f, 1.5f, -2.0f, 0, 0, 0, 0, 0, 0}));
}

TEST_F(WavTest, AnEmptyTrackIsTheHeaderAloneAndRetractRewinds) {
  {
    auto writer = WavWriter::create(path("empty.wav"), 1, 48'000);
    ASSERT_TRUE(writer);
  }  // dropped: finalised by the destructor
  // A writer dropped without finalize still leaves a complete header with an empty data chunk.
  EXPECT_EQ(fs::file_size(path("empty.wav")), 68u);
  EXPECT_TRUE(read_wav(path("empty.wav"))->samples.empty());

  auto writer = WavWriter::create(path("r.wav"), 1, 8'000);
  ASSERT_TRUE(writer->append_silence(5));
  // Five silent frames minus three leaves two, so appending {1, 2} gives {0, 0, 1, 2}.
  ASSERT_TRUE(writer->retract(3));
  ASSERT_TRUE(writer->append(std::vector<float>{1, 2}));
  ASSERT_TRUE(writer->finalize());
  EXPECT_EQ(read_wav(path("r.wav"))->samples, (std::vector<float>{0, 0, 1, 2}));
}

TEST_F(WavTest, ReadsSixteenBitPcmWithOtherChunks) {
  const std::string fmt = "fmt " + le32(16) + le16(1) + le16(1) + le32(8'000) + le32(16'000) + le16(2) + le16(16);
  // An odd-sized chunk is followed by one pad byte, so the reader must skip 4 bytes here to land
  // on "data".
  const std::string list = "LIST" + le32(3) + "abc" + std::string(1, '\0');  // odd size, padded
  const std::string data = "data" + le32(6) + le16(0x4000) + le16(0x8000) + le16(0x7fff);
  write_bytes("pcm.wav", "RIFF" + le32(4 + fmt.size() + list.size() + data.size()) + "WAVE" + fmt + list + data);
  auto wav = read_wav(path("pcm.wav"));
  ASSERT_TRUE(wav) << wav.error();
  EXPECT_EQ(wav->bits_per_sample, 16);
  // Each 16-bit value is divided by 32768: 0x4000 gives 0.5, 0x8000 (-32768) gives -1.0 and 0x7fff
  // gives 32767/32768.
  EXPECT_EQ(wav->samples, (std::vector<float>{0.5f, -1.0f, 32767 / 32768.0f}));
}

TEST_F(WavTest, RejectsWhatItCannotRead) {
  const std::string fmt24 = "fmt " + le32(16) + le16(1) + le16(1) + le32(8'000) + le32(24'000) + le16(3) + le16(24);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case must fail: a wrong magic, a header cut short, 24-bit samples, a format chunk with
  // its body cut off, and a data chunk before any format.
  const Case cases[] = {
      {"not RIFF", "RIFX0000WAVE"},
      {"too short", "RIFF"},
      {"24-bit samples", "RIFF" + le32(100) + "WAVE" + fmt24 + "data" + le32(0)},
      {"no data chunk", "RIFF" + le32(100) + "WAVE" + fmt24.substr(0, 8)},
      {"data before format", "RIFF" + le32(100) + "WAVE" + "data" + le32(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes("bad.wav", c.bytes);
    EXPECT_FALSE(read_wav(path("bad.wav")));
  }
  EXPECT_FALSE(read_wav(path("missing.wav")));
}

}  // namespace
}  // namespace tavlet::audio
