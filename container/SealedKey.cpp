// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/SealedKey.h"

// System
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Standard
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>

// Libraries
#include <sodium.h>

// Local
#include "container/EOperationCancelled.h"
#include "platform/Exceptions.h"
#include "platform/Messages.h"

namespace kadrix {

namespace {

static_assert(kSealSaltBytes == crypto_pwhash_argon2id_SALTBYTES);
static_assert(kSealKeyBytes >= crypto_pwhash_argon2id_BYTES_MIN);
static_assert(kMaxSealMemLimitKiB >= crypto_pwhash_argon2id_MEMLIMIT_MODERATE / 1024);
static_assert(kMaxSealOpsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MODERATE);

// How often a stop request is looked at while a child derives the key.
constexpr int kWatchMilliseconds = 20;
// The child's exit status when the memory was not there.
constexpr int kChildNoMemory = 10;

void initSodium() {
  if (sodium_init() < 0) throw Exception(Messages::kCryptoUnavailable);
}

// Argon2id into key; false when it cannot run. The cost, salt and password
// were checked first, so the only way left to fail is the memory.
bool derive(uint8_t* key, std::string_view password, const uint8_t* salt, SealCost cost) {
  return crypto_pwhash(key, kSealKeyBytes, password.data(), password.size(), salt, cost.opsLimit,
                       static_cast<size_t>(cost.memLimitKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

SecretBytes inThisThread(std::string_view password, const uint8_t* salt, SealCost cost) {
  std::string bytes(kSealKeyBytes, '\0');
  if (!derive(reinterpret_cast<uint8_t*>(bytes.data()), password, salt, cost)) {
    WipeSecret(bytes);
    throw std::bad_alloc();
  }
  return SecretBytes(std::move(bytes));
}

[[noreturn]] void childDerives(int out, pid_t parent, std::string_view password, const uint8_t* salt,
                               SealCost cost) {
  // The child must not outlive its parent, nor run the parent's handlers.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
  uint8_t key[kSealKeyBytes];
  if (!derive(key, password, salt, cost)) ::_exit(kChildNoMemory);
  size_t done = 0;
  while (done < sizeof key) {
    const ssize_t n = ::write(out, key + done, sizeof key - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  sodium_memzero(key, sizeof key);
  ::_exit(done == sizeof key ? 0 : 1);
}

// The child deriving a key, killed and reaped however the wait for it ends.
class Child {
 public:
  Child(pid_t pid, int in) : pid_(pid), in_(in) {}
  ~Child() {
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      reap();
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  int in() const { return in_; }
  // Waits for the child to end; its wait status.
  int reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
  int in_;
};

SecretBytes inChild(std::string_view password, const uint8_t* salt, SealCost cost,
                    const std::function<bool()>& keepGoing) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return inThisThread(password, salt, cost);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    childDerives(pipeEnds[1], parent, password, salt, cost);
  }
  ::close(pipeEnds[1]);
  if (pid < 0) {
    // No child to be had: derived here, where it cannot be stopped.
    ::close(pipeEnds[0]);
    return inThisThread(password, salt, cost);
  }
  Child child(pid, pipeEnds[0]);
  std::string bytes(kSealKeyBytes, '\0');
  size_t got = 0;
  for (;;) {
    if (!keepGoing()) throw EOperationCancelled();
    pollfd watched{child.in(), POLLIN, 0};
    const int ready = ::poll(&watched, 1, kWatchMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready < 0) break;
    const ssize_t n = ::read(child.in(), bytes.data() + got, kSealKeyBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (got == kSealKeyBytes) break;
  }
  SecretBytes key(std::move(bytes));
  const int status = child.reap();
  if (got == kSealKeyBytes && WIFEXITED(status) && WEXITSTATUS(status) == 0) return key;
  // The child said the memory was not there, or the system took it down for
  // the memory it asked for.
  if ((WIFEXITED(status) && WEXITSTATUS(status) == kChildNoMemory) ||
      (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
    throw std::bad_alloc();
  throw std::runtime_error("the key derivation ended without a key");
}

}  // namespace

SealCost SealCost::Default() {
  return {crypto_pwhash_argon2id_OPSLIMIT_MODERATE,
          static_cast<uint32_t>(crypto_pwhash_argon2id_MEMLIMIT_MODERATE / 1024)};
}

SealCost SealCost::Lowest() {
  return {crypto_pwhash_argon2id_OPSLIMIT_MIN,
          static_cast<uint32_t>(crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024)};
}

bool sealCostAccepted(SealCost cost) {
  const SealCost lowest = SealCost::Lowest();
  return cost.opsLimit >= lowest.opsLimit && cost.opsLimit <= kMaxSealOpsLimit &&
         cost.memLimitKiB >= lowest.memLimitKiB && cost.memLimitKiB <= kMaxSealMemLimitKiB;
}

SecretBytes deriveSealedKey(std::string_view password, std::span<const uint8_t> salt, SealCost cost,
                            const std::function<bool()>& keepGoing) {
  if (!sealCostAccepted(cost) || salt.size() != kSealSaltBytes ||
      password.size() > crypto_pwhash_argon2id_PASSWD_MAX)
    throw ESealBroken();
  initSodium();
  if (!keepGoing) return inThisThread(password, salt.data(), cost);
  return inChild(password, salt.data(), cost, keepGoing);
}

SecretBytes deriveSealedKey(std::string_view password, std::span<const uint8_t> salt, SealCost cost,
                            const std::atomic<bool>* stop) {
  if (stop == nullptr) return deriveSealedKey(password, salt, cost, std::function<bool()>());
  return deriveSealedKey(password, salt, cost, std::function<bool()>([stop] { return !stop->load(); }));
}

}  // namespace kadrix
