/*
 * Stores a recorded signal as a mono 24-bit FLAC file with a text index beside it, and reads one
 * back as floats. FlacWriter opens both files and encodes float blocks through libFLAC's stream
 * encoder, whose write, seek and tell callbacks go straight to the file descriptor, and appends
 * index lines unbuffered; its first error sticks and later calls return false. FlacReader decodes
 * frame by frame into a float buffer as Read asks for samples. The free functions build on both:
 * create and open, read an index, copy a signal with a rebuilt index under a temporary name, and
 * test, compare and move signal files.
 */
#include "platform/flac_signal.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

// libFLAC exports this setter (its own flac tool calls it for --no-md5-sum, and Debian's symbols
// file has tracked it since 1.3.0) but declares it only in a header it does not install.
extern "C" FLAC_API FLAC__bool FLAC__stream_encoder_set_do_md5(FLAC__StreamEncoder* encoder,
                                                               FLAC__bool value);

namespace kmx::platform {

namespace {

constexpr int BitsPerSample = 24;
// The 24-bit range runs from -8388608 to 8388607.
constexpr FLAC__int32 MaxSample = (1 << 23) - 1;
constexpr FLAC__int32 MinSample = -(1 << 23);
// Cheap to encode (the writer thread keeps up with 192 kHz at a small share of a core); the
// signal between spikes is mostly quiet, which FLAC packs well even so.
constexpr unsigned CompressionLevel = 0;
// Fewer, longer frames cost less per sample; 4608 is within FLAC's streamable subset.
constexpr unsigned BlockSize = 4608;

// The samples as 24-bit integers: scaled, clipped before rounding so that no value leaves the
// 24 bits, rounded to the nearest (ties to even, as lrint in the default rounding mode). With
// SSE2 four at a time: the writer thread spends much of its time here at 192 kHz.
void ToSamples(const float* in, FLAC__int32* out, std::size_t count) {
    // SignalFullScale is the factor from float samples to the integer scale.
    constexpr float scale = static_cast<float>(SignalFullScale);
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 k = _mm_set1_ps(scale);
    const __m128 low = _mm_set1_ps(static_cast<float>(MinSample));
    const __m128 high = _mm_set1_ps(static_cast<float>(MaxSample));
    for (; i + 4 <= count; i += 4) {
        // min/max give their second operand for a NaN: a NaN becomes the largest value.
        const __m128 v = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(in + i), k), high), low);
        // The conversion rounds by the current mode, to nearest-even by default, as lrint does
        // below.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvtps_epi32(v));
    }
#endif
    // The remaining samples, or all of them without SSE2; a NaN becomes MaxSample as in the vector
    // path.
    for (; i < count; ++i) {
        const float v = in[i] * scale;
        out[i] = std::isnan(v)
                     ? MaxSample
                     : static_cast<FLAC__int32>(std::lrint(std::clamp(
                           v, static_cast<float>(MinSample), static_cast<float>(MaxSample))));
    }
}

// Loops over short writes and retries on EINTR; on another failure errno goes to error and the
// rest stays unwritten.
bool WriteAll(int fd, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A SignalWriter over two descriptors, the FLAC stream and its index; Open must succeed before any
// other call.
class FlacWriter final : public files::SignalWriter {
public:
    ~FlacWriter() override {
        if (Encoder != nullptr) {
            // An unfinished stream is ended before the encoder is freed, and the descriptors close
            // after it.
            if (!Finished) FLAC__stream_encoder_finish(Encoder);
            FLAC__stream_encoder_delete(Encoder);
        }
        if (Fd >= 0) ::close(Fd);
        if (IndexFd >= 0) ::close(IndexFd);
    }

    // Creates or truncates the signal and its index; each failure stores its error and returns
    // false, and the destructor frees what was opened.
    bool Open(const std::string& path, const files::SignalIndex& header) {
        Fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (Fd < 0) return Fail(errno);
        const std::string indexPath = files::SignalIndexPathFor(path);
        IndexFd = ::open(indexPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (IndexFd < 0) return Fail(errno);
        Encoder = FLAC__stream_encoder_new();
        if (Encoder == nullptr) return Fail(ENOMEM);
        FLAC__stream_encoder_set_channels(Encoder, 1);
        FLAC__stream_encoder_set_bits_per_sample(Encoder, BitsPerSample);
        // The rate is rounded to whole hertz.
        FLAC__stream_encoder_set_sample_rate(Encoder,
                                             static_cast<unsigned>(std::lround(header.SampleRate)));
        FLAC__stream_encoder_set_compression_level(Encoder, CompressionLevel);
        FLAC__stream_encoder_set_blocksize(Encoder, BlockSize);
        // The stream's MD5 costs a quarter of the encoder's time at 192 kHz and a recording cut
        // off by a crash never gets one; its field then says "not computed", which decoders accept.
        FLAC__stream_encoder_set_do_md5(Encoder, false);
        // Writes, seeks and tells go to Fd; the last argument hands this writer to each callback.
        if (FLAC__stream_encoder_init_stream(Encoder, OnWrite, OnSeek, OnTell, nullptr, this) !=
            FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            return Fail(Error != 0 ? Error : EINVAL);
        // The index begins with its header, before any sample.
        return AppendIndex(files::SignalIndexHeader(header));
    }

    bool Write(const float* samples, std::size_t count) override {
        // Once an error is stored, nothing more is encoded.
        if (Error != 0) return false;
        // Ints grows to the largest block seen and is reused after that.
        Ints.resize(count);
        ToSamples(samples, Ints.data(), count);
        const FLAC__int32* const channels[1] = {Ints.data()};
        // Encoded frames reach OnWrite within this call; a write failure there has already stored
        // its errno.
        if (!FLAC__stream_encoder_process(Encoder, channels, static_cast<unsigned>(count)))
            return Fail(Error != 0 ? Error : EIO);
        return true;
    }

    bool AppendIndex(std::string_view lines) override {
        if (Error != 0) return false;
        int error = 0;
        if (!WriteAll(IndexFd, lines.data(), lines.size(), error)) return Fail(error);
        return true;
    }

    bool Sync() override {
        if (Error != 0) return false;
        // Both files reach the disk; the first failing call's errno is kept.
        if (::fdatasync(Fd) != 0 || ::fdatasync(IndexFd) != 0) return Fail(errno);
        return true;
    }

    bool Finish() override {
        // A second Finish only repeats the first's result.
        if (Finished) return Error == 0;
        Finished = true;
        // Called even after an error, so the encoder is ended before it is freed; the error kept
        // is still the first.
        const bool ended = FLAC__stream_encoder_finish(Encoder);
        if (Error == 0 && !ended) Fail(EIO);
        // The full fsync comes after the encoder's last frame, so both files are complete on disk.
        if (Error == 0 && (::fsync(Fd) != 0 || ::fsync(IndexFd) != 0)) Fail(errno);
        return Error == 0;
    }

    int SystemError() const override { return Error; }

private:
    // Keeps only the first error and always returns false, so callers can return its result
    // directly.
    bool Fail(int error) {
        if (Error == 0) Error = error;
        return false;
    }

    static FLAC__StreamEncoderWriteStatus OnWrite(const FLAC__StreamEncoder*,
                                                  const FLAC__byte buffer[], size_t bytes, uint32_t,
                                                  uint32_t, void* self) {
        auto& me = *static_cast<FlacWriter*>(self);
        int error = 0;
        if (!WriteAll(me.Fd, reinterpret_cast<const char*>(buffer), bytes, error)) {
            me.Fail(error);
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }
    static FLAC__StreamEncoderSeekStatus OnSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                                void* self) {
        auto& me = *static_cast<FlacWriter*>(self);
        return ::lseek(me.Fd, static_cast<off_t>(offset), SEEK_SET) < 0
                   ? FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR
                   : FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }
    static FLAC__StreamEncoderTellStatus OnTell(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                                void* self) {
        auto& me = *static_cast<FlacWriter*>(self);
        // The encoder's position is the descriptor's current offset.
        const off_t at = ::lseek(me.Fd, 0, SEEK_CUR);
        if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
        *offset = static_cast<FLAC__uint64>(at);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    int Fd = -1;
    int IndexFd = -1;
    FLAC__StreamEncoder* Encoder = nullptr;
    std::vector<FLAC__int32> Ints;
    bool Finished = false;
    int Error = 0;
};

class FlacReader final : public files::SignalSource {
public:
    ~FlacReader() override {
        if (Decoder != nullptr) {
            FLAC__stream_decoder_finish(Decoder);
            FLAC__stream_decoder_delete(Decoder);
        }
    }

    bool Open(const std::string& path, int& error) {
        // stat first, so a missing file reports its own errno; a file that decodes but has no rate
        // or is not mono fails with error 0.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            error = errno;
            return false;
        }
        Decoder = FLAC__stream_decoder_new();
        if (Decoder == nullptr) {
            error = ENOMEM;
            return false;
        }
        if (FLAC__stream_decoder_init_file(Decoder, path.c_str(), OnWrite, OnMetadata, OnError,
                                           this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            error = EIO;
            return false;
        }
        if (!FLAC__stream_decoder_process_until_end_of_metadata(Decoder) || Rate <= 0.0 ||
            Channels != 1) {
            error = 0;
            return false;
        }
        return true;
    }

    double SampleRate() const override { return Rate; }

    std::size_t Read(float* out, std::size_t count) override {
        // A fully read buffer is emptied before decoding more, so it holds little beyond one
        // request and one frame.
        if (Pos == Samples.size()) {
            Samples.clear();
            Pos = 0;
        }
        // Decodes one frame at a time until count samples are buffered or the stream is over.
        while (Samples.size() - Pos < count && !Ended) {
            const auto before = Samples.size();
            const bool ok = FLAC__stream_decoder_process_single(Decoder);
            const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(Decoder);
            if (!ok || state == FLAC__STREAM_DECODER_END_OF_STREAM ||
                state == FLAC__STREAM_DECODER_ABORTED || state == FLAC__STREAM_DECODER_SEEK_ERROR ||
                state == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR)
                Ended = true;
            // A file cut off by a crash: its torn last frame is passed over, the end is there.
            if (Samples.size() == before && ++Idle > 64) Ended = true;
            // Any frame with samples resets the count of empty rounds, so only 64 empty rounds in
            // a row end the stream.
            if (Samples.size() != before) Idle = 0;
        }
        // Fewer than count only at the end; 0 then means nothing is left.
        const std::size_t n = std::min(count, Samples.size() - Pos);
        std::copy_n(Samples.begin() + static_cast<std::ptrdiff_t>(Pos), n, out);
        Pos += n;
        return n;
    }

    bool Seek(std::uint64_t sample) override {
        // The buffer is dropped, so the next Read starts at the sample sought.
        Samples.clear();
        Pos = 0;
        Ended = false;
        Idle = 0;
        if (FLAC__stream_decoder_seek_absolute(Decoder, sample)) return true;
        // A failed seek leaves the decoder in SEEK_ERROR, which needs a flush before it decodes
        // again.
        if (FLAC__stream_decoder_get_state(Decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
            FLAC__stream_decoder_flush(Decoder);
        // Only the start has a second way in.
        if (sample != 0) return false;
        // The start is always there: read afresh from it.
        if (!FLAC__stream_decoder_reset(Decoder)) return false;
        return FLAC__stream_decoder_process_until_end_of_metadata(Decoder);
    }

private:
    static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*,
                                                  const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* self) {
        auto& me = *static_cast<FlacReader*>(self);
        // Integers back to floats: with 24 bits the factor is 1/8388608.
        const double scale = 1.0 / (1u << (frame->header.bits_per_sample - 1));
        // Only channel 0 is read; Open accepts mono files only.
        for (unsigned i = 0; i < frame->header.blocksize; ++i)
            me.Samples.push_back(static_cast<float>(buffer[0][i] * scale));
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata,
                           void* self) {
        auto& me = *static_cast<FlacReader*>(self);
        // Only STREAMINFO gives rate and channels, which Open checks after the metadata.
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
        me.Rate = metadata->data.stream_info.sample_rate;
        me.Channels = metadata->data.stream_info.channels;
    }
    // Decoder errors are not kept; Read goes by the decoder's state and by whether samples arrive.
    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* Decoder = nullptr;
    double Rate = 0.0;
    unsigned Channels = 0;
    std::vector<float> Samples;
    std::size_t Pos = 0;
    bool Ended = false;
    int Idle = 0;
};

bool ReadWhole(const std::string& path, std::string& text, int& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno may be 0 when the stream fails to open; ENOENT is the reason then.
        error = errno != 0 ? errno : ENOENT;
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

}  // namespace

std::unique_ptr<files::SignalWriter> CreateSignalFiles(const std::string& signalPath,
                                                       const files::SignalIndex& header,
                                                       int& error) {
    // On failure the writer's first error is given back and the partly opened writer is destroyed.
    auto writer = std::make_unique<FlacWriter>();
    if (!writer->Open(signalPath, header)) {
        error = writer->SystemError();
        return nullptr;
    }
    return writer;
}

std::unique_ptr<files::SignalSource> OpenSignal(const std::string& signalPath, int& error) {
    error = 0;
    auto reader = std::make_unique<FlacReader>();
    if (!reader->Open(signalPath, error)) return nullptr;
    return reader;
}

std::optional<files::SignalIndex> ReadSignalIndexFile(const std::string& indexPath, int& error) {
    error = 0;
    std::string text;
    if (!ReadWhole(indexPath, text, error)) return std::nullopt;
    return files::ReadSignalIndex(text);
}

bool CopySignal(const std::string& from, const std::string& to, int& error,
                std::optional<files::SpikeDetection> counted) {
    // Copies the samples of from into to with a rebuilt index: presentations and gaps from the old
    // index, a fresh end line and, when given, the detection settings the signal was counted with.
    error = 0;
    std::unique_ptr<files::SignalSource> source = OpenSignal(from, error);
    if (!source) {
        // A file that opens but is no usable signal leaves error 0; EINVAL takes its place.
        if (error == 0) error = EINVAL;
        return false;
    }
    std::optional<files::SignalIndex> index =
        ReadSignalIndexFile(files::SignalIndexPathFor(from), error);
    if (!index) {
        if (error == 0) error = EINVAL;
        return false;
    }
    if (counted) {
        index->CountedThreshold = counted->Threshold;
        index->CountedDeadTimeMs = counted->DeadTimeMs;
    }
    // Written under a .new name first, so a file already at to stays whole until the renames.
    const std::string newSignal = to + ".new";
    {
        FlacWriter writer;
        bool ok = writer.Open(newSignal, *index);
        // The index goes by name: it is written to its own new file below.
        std::vector<float> buffer(1 << 16);
        std::uint64_t total = 0;
        // Reads 65536 samples at a time until Read returns 0 or a write fails.
        for (std::size_t n; ok && (n = source->Read(buffer.data(), buffer.size())) > 0;) {
            ok = writer.Write(buffer.data(), n);
            total += n;
        }
        std::string text;
        for (const files::SignalPresentation& p : index->Presentations)
            text += files::SignalPresentationLine(p);
        std::uint64_t lost = 0;
        for (const files::SignalGap& gap : index->Gaps) {
            text += files::SignalGapLine(gap);
            lost += gap.Samples;
        }
        // The end line's total is what was copied now, and its loss the sum of the old gaps.
        text += files::SignalEndLine(total, lost);
        ok = ok && writer.AppendIndex(text) && writer.Finish();
        if (!ok) {
            // On failure both new files are removed.
            error = writer.SystemError() != 0 ? writer.SystemError() : EIO;
            ::unlink(newSignal.c_str());
            ::unlink(files::SignalIndexPathFor(newSignal).c_str());
            return false;
        }
    }
    // The writer made the index beside its own name; it moves with the signal.
    if (::rename(files::SignalIndexPathFor(newSignal).c_str(),
                 files::SignalIndexPathFor(to).c_str()) != 0 ||
        ::rename(newSignal.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    return true;
}

bool SignalExists(const std::string& signalPath) {
    struct stat info {};
    return ::stat(signalPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FlacSignalFiles::Same(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // The same device and inode mean one file under two names; when either path cannot be stat'ed,
    // only equal strings count.
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return a == b;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool FlacSignalFiles::Move(const std::string& from, const std::string& to, int& error) {
    error = 0;
    // The index first: a signal never lies beside another signal's index.
    const std::string fromIndex = files::SignalIndexPathFor(from);
    // A missing index (ENOENT) does not stop the signal from moving.
    if (::rename(fromIndex.c_str(), files::SignalIndexPathFor(to).c_str()) != 0 &&
        errno != ENOENT) {
        error = errno;
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    return true;
}

}  // namespace kmx::platform
