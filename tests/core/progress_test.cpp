// SPDX-License-Identifier: GPL-3.0-or-later
// Progress hooks on long work: the codec, the cipher and the container tell
// how far they have come, write the same bytes as without a hook, and stop
// cleanly when the hook says so.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "container/EOperationCancelled.h"
#include "container/ProgressStream.h"
#include "container/QuavStreamCol.h"
#include "container/QuavStreamRoutines.h"
#include "platform/MemoryStream.h"
#include "support/TestBytes.h"

namespace kadrix {
namespace {

using Bytes = std::vector<uint8_t>;

// Keeps every (done, total) it is told; says stop at call number stopAt
// (0-based), never when stopAt is negative.
struct Recorder {
  std::vector<std::pair<int64_t, int64_t>> calls;
  int stopAt = -1;
  ProgressHook hook() {
    return [this](int64_t done, int64_t total) {
      calls.emplace_back(done, total);
      return stopAt < 0 || static_cast<int>(calls.size()) - 1 < stopAt;
    };
  }
};

// The hook was told the work from 0 to its end, never going back, with no
// gap wider than limit between two calls.
void expectWholeRun(const Recorder& r, int64_t limit) {
  ASSERT_GE(r.calls.size(), 2u);
  const int64_t total = r.calls.front().second;
  EXPECT_EQ(r.calls.front().first, 0);
  EXPECT_EQ(r.calls.back(), std::make_pair(total, total));
  for (size_t i = 1; i < r.calls.size(); ++i) {
    EXPECT_EQ(r.calls[i].second, total);
    EXPECT_GE(r.calls[i].first, r.calls[i - 1].first);
    EXPECT_LE(r.calls[i].first - r.calls[i - 1].first, limit) << "call " << i;
  }
}

// Several steps of the hook's size, so it is called in between.
const Bytes& sample() {
  static const Bytes bytes = [] {
    Bytes b = test::textBytes(3 * ProgressStream::kStep + 12345);
    const Bytes noise = test::randomBytes(ProgressStream::kStep / 2, 7);
    b.insert(b.end(), noise.begin(), noise.end());
    return b;
  }();
  return bytes;
}

using Routine = std::function<Bytes(const Bytes&, const ProgressHook*)>;

Bytes compressed(const Bytes& in, const ProgressHook* hook) {
  MemoryStream src(in), dst;
  QuavStreamRoutines::CompressStream(src, dst, hook);
  return dst.toVector();
}

Bytes decompressed(const Bytes& in, const ProgressHook* hook) {
  MemoryStream src(in), dst;
  QuavStreamRoutines::DecompressStream(src, dst, hook);
  return dst.toVector();
}

Bytes encrypted(const Bytes& in, const ProgressHook* hook) {
  MemoryStream s(in);
  QuavStreamRoutines::EncryptStream(s, "klucz", hook);
  return s.toVector();
}

Bytes decrypted(const Bytes& in, const ProgressHook* hook) {
  MemoryStream s(in);
  QuavStreamRoutines::DecryptStream(s, "klucz", hook);
  return s.toVector();
}

TEST(ProgressHook, RoutinesWriteTheSameBytesAndTellTheWholeRun) {
  const Bytes packed = compressed(sample(), nullptr);
  const Bytes sealed = encrypted(sample(), nullptr);
  const struct {
    const char* name;
    Routine routine;
    const Bytes& input;
    int64_t total;
  } cases[] = {
      {"compress", compressed, sample(), static_cast<int64_t>(sample().size())},
      {"decompress", decompressed, packed, static_cast<int64_t>(packed.size())},
      {"encrypt", encrypted, sample(), static_cast<int64_t>(sealed.size())},
      {"decrypt", decrypted, sealed, static_cast<int64_t>(sealed.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    const ProgressHook hook = r.hook();
    EXPECT_EQ(c.routine(c.input, &hook), c.routine(c.input, nullptr));
    EXPECT_EQ(r.calls.front().second, c.total);
    expectWholeRun(r, ProgressStream::kStep + 16 * 1024);  // the codec reads ahead a little
    // Stopped half way: the routine raises, whatever it had written so far.
    Recorder stopper;
    stopper.stopAt = static_cast<int>(r.calls.size() / 2);
    const ProgressHook stop = stopper.hook();
    EXPECT_THROW(c.routine(c.input, &stop), EOperationCancelled);
    EXPECT_EQ(static_cast<int>(stopper.calls.size()), stopper.stopAt + 1);
  }
}

struct Flags {
  const char* name;
  bool compressed;
  bool encrypted;
};

const Flags kFlags[] = {
    {"stored", false, false},
    {"compressed", true, false},
    {"encrypted", false, true},
    {"compressed and encrypted", true, true},
};

void fill(TQuavStreams& q, const Flags& f) {
  q.SetCompressed(f.compressed);
  q.SetEncrypted(f.encrypted);
  q.SetKey("haslo");
  MemoryStream small(test::randomBytes(100, 3)), big(sample());
  q.AddStream("a", small);
  q.AddStream("k#z5i3t", big);
}

Bytes saved(TQuavStreams& q) {
  MemoryStream out;
  q.SaveToStream(out);
  return out.toVector();
}

TEST(ProgressHook, ContainerSavesAndLoadsTheSameWithAHook) {
  for (const Flags& f : kFlags) {
    SCOPED_TRACE(f.name);
    TQuavStreams plain;
    fill(plain, f);
    const Bytes expected = saved(plain);

    TQuavStreams told;
    fill(told, f);
    Recorder r;
    told.SetOnProgress(r.hook());
    EXPECT_EQ(saved(told), expected);
    expectWholeRun(r, 1000);  // a share of 1000 per step, each step told in pieces

    TQuavStreams reader;
    reader.SetKey("haslo");
    Recorder loaded;
    reader.SetOnProgress(loaded.hook());
    MemoryStream in(expected);
    reader.LoadFromStream(in);
    expectWholeRun(loaded, 1000);
    const auto loadedBytes = reader.FindStream("k#z5i3t");
    ASSERT_TRUE(loadedBytes.has_value());
    EXPECT_EQ(std::vector<uint8_t>(loadedBytes->begin(), loadedBytes->end()), sample());
  }
}

TEST(ProgressHook, StoppedLoadChangesNothingAndIsNotDamage) {
  for (const Flags& f : kFlags) {
    SCOPED_TRACE(f.name);
    TQuavStreams writer;
    fill(writer, f);
    const Bytes file = saved(writer);

    // Stopped at the start, in the middle and at the very end of the work.
    Recorder whole;
    {
      TQuavStreams q;
      q.SetKey("haslo");
      q.SetOnProgress(whole.hook());
      MemoryStream in(file);
      q.LoadFromStream(in);
    }
    const int calls = static_cast<int>(whole.calls.size());
    for (int stopAt : {0, calls / 2, calls - 1}) {
      SCOPED_TRACE(stopAt);
      TQuavStreams q;
      q.SetCompressed(!f.compressed);
      q.SetEncrypted(!f.encrypted);
      q.SetKey("haslo");
      MemoryStream keep(Bytes{9, 9});
      q.AddStream("kept", keep);
      int corrupt = 0;
      q.SetOnCorrupt([&corrupt](TQuavStreams&) { ++corrupt; });
      Recorder r;
      r.stopAt = stopAt;
      q.SetOnProgress(r.hook());
      MemoryStream in(file);
      EXPECT_THROW(q.LoadFromStream(in), EOperationCancelled);
      EXPECT_EQ(corrupt, 0);
      EXPECT_EQ(q.Compressed(), !f.compressed);
      EXPECT_EQ(q.Encrypted(), !f.encrypted);
      ASSERT_EQ(q.StreamCount(), 1u);
      EXPECT_EQ(q.StreamName(0), "kept");
    }
  }
}

}  // namespace
}  // namespace kadrix
