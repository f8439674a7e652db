// SPDX-License-Identifier: GPL-3.0-or-later
// The edits of PackageDocument: each an undo command that does its change in
// redo() and keeps what its two directions need, no more:
//   - pictures in or out (add, insert, paste, delete): their records and
//     bytes, copied, and their numbers in the package that holds them;
//   - a new order (move, sort): the order, undone by its inverse;
//   - new names (rename): the old and the new name bytes;
//   - new contents (turn): the old and the new record and bytes.
// A step's first redo may differ from later ones (an import reads its files
// once); a step whose change failed before it changed anything is obsolete
// and never reaches the stack.
#include "store/PackageDocument.h"

// Standard
#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

// Local
#include "platform/Exceptions.h"
#include "store/PictureImport.h"
#include "store/PictureOrder.h"

namespace kadrix {

namespace {

// A picture as a step keeps it. The bytes may be a protected package's:
// they are overwritten when the step goes.
struct KeptPicture {
  KeptPicture(int32_t n, const TImageRecord& r, std::vector<uint8_t> b)
      : number(n), record(r), bytes(std::move(b)) {}
  KeptPicture(KeptPicture&&) noexcept = default;
  KeptPicture& operator=(KeptPicture&&) = delete;
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;
  ~KeptPicture() {
    if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
  }

  int32_t number = 0;
  TImageRecord record;
  std::vector<uint8_t> bytes;
};

KeptPicture keep(const PackageStore& store, int32_t n) {
  const auto bytes = store.pictureBytes(n);
  return KeptPicture(n, *store.picture(n), std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()));
}

// Orders that are a few runs moved are told as those moves (a view keeps
// its rows); any other is told as one new order.
constexpr size_t kMostMoves = 16;

struct Move {
  int32_t first, count, to;
};

// The moves that turn 1..N into order, found left to right; empty when
// there would be more than kMostMoves.
std::vector<Move> movesFor(const std::vector<int32_t>& order) {
  std::vector<int32_t> now(order.size());
  std::iota(now.begin(), now.end(), 1);
  std::vector<Move> moves;
  const size_t n = order.size();
  for (size_t k = 0; k < n; ++k) {
    if (now[k] == order[k]) continue;
    if (moves.size() == kMostMoves) return {};
    const size_t at = size_t(std::find(now.begin() + ptrdiff_t(k), now.end(), order[k]) - now.begin());
    size_t run = 1;
    while (at + run < n && k + run < n && now[at + run] == order[k + run]) ++run;
    moves.push_back(Move{int32_t(at + 1), int32_t(run), int32_t(k + 1)});
    std::rotate(now.begin() + ptrdiff_t(k), now.begin() + ptrdiff_t(at), now.begin() + ptrdiff_t(at + run));
  }
  return moves;
}

}  // namespace

// --- The steps ------------------------------------------------------------------

class PackageDocument::Edit : public QUndoCommand {
 public:
  Edit(PackageDocument& document, const QString& text) : QUndoCommand(text), document_(document) {}

  void redo() override {
    const bool again = done_;
    done_ = true;
    run([&] { return again ? apply(true) : first(); }, !again);
    // Nothing done the first time (every file refused, every picture left):
    // nothing to undo.
    if (!again && unchanged()) setObsolete(true);
  }
  void undo() override {
    run([&] { return apply(false); }, false);
  }

 protected:
  // The change done the first time; by default as when it is redone.
  virtual std::vector<int32_t> first() { return apply(true); }
  // Does the change (forward) or takes it back; returns the pictures to
  // select afterwards, the first one current.
  virtual std::vector<int32_t> apply(bool forward) = 0;
  // Whether the first time changed something that must stay undoable
  // although it failed part way.
  virtual bool changedPartly() const { return false; }
  virtual bool unchanged() const { return false; }

  PackageDocument& document_;

 private:
  template <typename Change>
  void run(Change&& change, bool firstTime) {
    try {
      document_.touched_ = change();
    } catch (...) {
      // Told to whoever pushed or stepped; a step that cannot be done
      // leaves the stack (undone or not, it no longer matches).
      document_.failure_ = std::current_exception();
      if (!firstTime || !changedPartly()) setObsolete(true);
    }
  }

  bool done_ = false;
};

class PackageDocument::PicturesInOut : public Edit {
 public:
  // Pictures come in (add, insert, paste) or go out (delete). first, when
  // given, brings them in the first time and keeps them (through keep()).
  using First = std::function<void(PicturesInOut& step)>;
  PicturesInOut(PackageDocument& document, StepName name, bool inserted, First first = {})
      : Edit(document, name.several), name_(std::move(name)), inserted_(inserted), first_(std::move(first)) {}

  void keep(int32_t n) { pictures_.push_back(kadrix::keep(document_.store_, n)); }
  void keepAll(const std::vector<int32_t>& numbers) {
    for (const int32_t n : numbers) keep(n);
  }
  std::vector<int32_t> numbers() const {
    std::vector<int32_t> numbers;
    for (const KeptPicture& p : pictures_) numbers.push_back(p.number);
    return numbers;
  }

 protected:
  std::vector<int32_t> first() override {
    setText(name_.of(pictures_.size()));
    if (!first_) return apply(true);
    struct Named {
      PicturesInOut& step;
      ~Named() { step.setText(step.name_.of(step.pictures_.size())); }
    } named{*this};
    first_(*this);
    return numbers();
  }
  bool changedPartly() const override { return inserted_ && !pictures_.empty(); }
  bool unchanged() const override { return pictures_.empty(); }

  std::vector<int32_t> apply(bool forward) override {
    const std::vector<int32_t> numbers = this->numbers();
    if (forward == inserted_) {
      // In, from the lowest number up: each goes where it was.
      for (const KeptPicture& p : pictures_) document_.insertPicture(p.number, p.record, p.bytes);
      return numbers;
    }
    // Out, from the highest down; the neighbour of the first is selected.
    for (auto p = pictures_.rbegin(); p != pictures_.rend(); ++p) document_.deletePicture(p->number);
    if (document_.store_.count() == 0 || numbers.empty()) return {};
    return {std::min(numbers.front(), document_.store_.count())};
  }

 private:
  std::vector<KeptPicture> pictures_;
  StepName name_;
  bool inserted_;
  First first_;
};

class PackageDocument::PicturesReordered : public Edit {
 public:
  PicturesReordered(PackageDocument& document, const QString& text, std::vector<int32_t> order,
                    std::vector<int32_t> selectedBefore)
      : Edit(document, text), order_(std::move(order)), selectedBefore_(std::move(selectedBefore)) {}

 protected:
  std::vector<int32_t> apply(bool forward) override {
    const std::vector<int32_t> places = placesAfter(order_);
    if (forward) {
      document_.applyOrder(order_);
      std::vector<int32_t> selected;
      for (const int32_t n : selectedBefore_) selected.push_back(places[size_t(n)]);
      std::sort(selected.begin(), selected.end());
      return selected;
    }
    // The inverse order: the picture now at places[n] goes back to n.
    std::vector<int32_t> back(order_.size());
    for (size_t n = 1; n < places.size(); ++n) back[size_t(n - 1)] = places[n];
    document_.applyOrder(back);
    return selectedBefore_;
  }

 private:
  std::vector<int32_t> order_;
  std::vector<int32_t> selectedBefore_;
};

class PackageDocument::PicturesReplaced : public Edit {
 public:
  using First = std::function<void(PicturesReplaced& step)>;
  PicturesReplaced(PackageDocument& document, StepName name, First first)
      : Edit(document, name.several), name_(std::move(name)), first_(std::move(first)) {}

  // Picture n as it was and as it is now.
  void keep(KeptPicture before, KeptPicture after) {
    before_.push_back(std::move(before));
    after_.push_back(std::move(after));
  }

 protected:
  std::vector<int32_t> first() override {
    struct Named {
      PicturesReplaced& step;
      ~Named() { step.setText(step.name_.of(step.after_.size())); }
    } named{*this};
    first_(*this);
    std::vector<int32_t> numbers;
    for (const KeptPicture& p : after_) numbers.push_back(p.number);
    return numbers;
  }
  bool changedPartly() const override { return !after_.empty(); }
  bool unchanged() const override { return after_.empty(); }

  std::vector<int32_t> apply(bool forward) override {
    std::vector<int32_t> numbers;
    for (const KeptPicture& p : forward ? after_ : before_) {
      document_.replacePicture(p.number, p.record, p.bytes);
      numbers.push_back(p.number);
    }
    return numbers;
  }

 private:
  std::vector<KeptPicture> before_, after_;
  StepName name_;
  First first_;
};

class PackageDocument::PictureRenamed : public Edit {
 public:
  PictureRenamed(PackageDocument& document, const QString& text, int32_t number, std::string before,
                 std::string after)
      : Edit(document, text), number_(number), before_(std::move(before)), after_(std::move(after)) {}

 protected:
  std::vector<int32_t> apply(bool forward) override {
    document_.rename(number_, forward ? after_ : before_);
    return {number_};
  }

 private:
  int32_t number_;
  std::string before_, after_;
};

// --- Running the steps -------------------------------------------------------------

void PackageDocument::run(std::unique_ptr<Edit> edit) {
  // A change made past the document first empties the stack.
  forgetUnrecordedChanges();
  failure_ = nullptr;
  touched_.clear();
  undoStack_.push(edit.release());  // redo() does the change; an obsolete step is dropped
  afterEdit();
}

void PackageDocument::afterEdit() {
  recordedGeneration_ = store_.generation();
  tellModified();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

std::optional<std::vector<int32_t>> PackageDocument::undo() {
  forgetUnrecordedChanges();
  if (!undoStack_.canUndo()) return std::nullopt;
  failure_ = nullptr;
  touched_.clear();
  undoStack_.undo();
  if (undoStack_.isClean()) savedGeneration_ = store_.generation();
  afterEdit();
  return touched_;
}

std::optional<std::vector<int32_t>> PackageDocument::redo() {
  forgetUnrecordedChanges();
  if (!undoStack_.canRedo()) return std::nullopt;
  failure_ = nullptr;
  touched_.clear();
  undoStack_.redo();
  if (undoStack_.isClean()) savedGeneration_ = store_.generation();
  afterEdit();
  return touched_;
}

// --- The store's changes, told --------------------------------------------------------

void PackageDocument::insertPicture(int32_t index, const TImageRecord& record,
                                    std::span<const uint8_t> bytes) {
  emit picturesAboutToBeInserted(index, 1);
  try {
    store_.insertPicture(index, record, bytes);
  } catch (...) {
    // Nothing came in: the listeners start again from the package as it is.
    emit picturesInserted(index, 1);
    resetting([] {});
    throw;
  }
  emit picturesInserted(index, 1);
}

void PackageDocument::deletePicture(int32_t index) {
  emit picturesAboutToBeRemoved(index, 1);
  try {
    store_.deletePicture(index);
  } catch (...) {
    emit picturesRemoved(index, 1);
    resetting([] {});
    throw;
  }
  emit picturesRemoved(index, 1);
}

void PackageDocument::applyOrder(const std::vector<int32_t>& order) {
  const std::vector<Move> moves = movesFor(order);
  const bool moved = std::any_of(order.begin(), order.end(), [n = 0](int32_t k) mutable { return k != ++n; });
  if (!moved) return;
  if (moves.empty()) {
    emit picturesAboutToBeReordered();
    store_.reorderPictures(order);  // checked to be an order of the pictures first
    emit picturesReordered(order);
    return;
  }
  for (const Move& m : moves) {
    emit picturesAboutToBeMoved(m.first, m.count, m.to);
    store_.movePictures(m.first, m.count, m.to);
    emit picturesMoved(m.first, m.count, m.to);
  }
}

void PackageDocument::replacePicture(int32_t index, const TImageRecord& record,
                                     std::span<const uint8_t> bytes) {
  store_.replacePicture(index, record, bytes);
  emit picturesChanged(index, index);
}

void PackageDocument::rename(int32_t index, const std::string& nameBytes) {
  store_.renamePicture(index, nameBytes);
  emit picturesChanged(index, index);
}

// --- The edits --------------------------------------------------------------------------

namespace {

// The picture of file, read as PackageStore::Ajouter reads it (the carried
// flag taken and given back), into bytes of its own; Kind -1 when its
// extension is refused.
TImageRecord importFile(PackageStore& store, const QString& file, const TImageRecord& base,
                        MemoryStream& data) {
  bool progressive = store.jpegProgressive();
  struct Carry {
    PackageStore& store;
    bool& progressive;
    ~Carry() { store.setJpegProgressive(progressive); }
  } carry{store, progressive};
  return importPictureFile(file, base, data, progressive);
}

}  // namespace

void PackageDocument::addPictureFiles(const QStringList& files, const std::vector<std::string>& names,
                                      const FileTold& told, const StepName& step) {
  // Every file refused by its name: no step at all (a step that changes
  // nothing would still drop what could be redone).
  const bool anyPicture = std::any_of(files.begin(), files.end(), [](const QString& file) {
    return PictureKind(pictureExtension(file)) >= 0;
  });
  if (!anyPicture) {
    for (int i = 0; i < files.size(); ++i) {
      if (!told(i, -1)) break;
    }
    return;
  }
  run(std::make_unique<PicturesInOut>(*this, step, true, [&](PicturesInOut& added) {
    for (int i = 0; i < files.size(); ++i) {
      MemoryStream data;
      TImageRecord record = importFile(store_, files[i], store_.templateRecord(), data);
      int32_t number = -1;
      if (record.Kind >= 0) {
        if (size_t(i) < names.size()) record.setNameBytes(names[size_t(i)]);
        number = store_.count() + 1;
        insertPicture(number, record, data.bytes());
        added.keep(number);
      }
      if (!told(i, number)) break;
    }
  }));
}

int32_t PackageDocument::insertPictureFile(int32_t index, const QString& file, const QString& step) {
  if (store_.picture(index) == nullptr) throw std::out_of_range("insertPictureFile: no such picture");
  MemoryStream data;
  // Its record starts from the one it displaces.
  const TImageRecord record = importFile(store_, file, *store_.picture(index), data);
  if (record.Kind < 0) return -1;
  run(std::make_unique<PicturesInOut>(*this, step, true, [&](PicturesInOut& inserted) {
    insertPicture(index, record, data.bytes());
    inserted.keep(index);
  }));
  return index;
}

std::vector<int32_t> PackageDocument::insertPictures(int32_t index, const std::vector<NewPicture>& pictures,
                                                     const StepName& step) {
  std::vector<int32_t> numbers;
  run(std::make_unique<PicturesInOut>(*this, step, true, [&](PicturesInOut& inserted) {
    for (const NewPicture& p : pictures) {
      const int32_t at = index + static_cast<int32_t>(numbers.size());
      insertPicture(at, p.record, p.bytes);
      numbers.push_back(at);
      inserted.keep(at);
    }
  }));
  return numbers;
}

void PackageDocument::deletePictures(const std::vector<int32_t>& numbers, const StepName& step) {
  auto out = std::make_unique<PicturesInOut>(*this, step, false);
  out->keepAll(numbers);
  run(std::move(out));
}

void PackageDocument::reorderPictures(const std::vector<int32_t>& order, const std::vector<int32_t>& selected,
                                      const QString& step) {
  const bool moved = std::any_of(order.begin(), order.end(), [n = 0](int32_t k) mutable { return k != ++n; });
  if (!moved) return;
  run(std::make_unique<PicturesReordered>(*this, step, order, selected));
}

void PackageDocument::renamePicture(int32_t index, const std::string& nameBytes, const QString& step) {
  const TImageRecord* record = store_.picture(index);
  if (record == nullptr || nameBytes.empty() || nameBytes == record->nameBytes()) return;
  run(std::make_unique<PictureRenamed>(*this, step, index, record->nameBytes(), nameBytes));
}

std::vector<std::pair<int32_t, std::exception_ptr>> PackageDocument::turnPictures(
    const std::vector<int32_t>& numbers, bool clockwise, const StepName& step) {
  std::vector<std::pair<int32_t, std::exception_ptr>> left;
  run(std::make_unique<PicturesReplaced>(*this, step, [&](PicturesReplaced& turned) {
    for (const int32_t n : numbers) {
      try {
        KeptPicture before = keep(store_, n);
        store_.turnPicture(n, clockwise);
        emit picturesChanged(n, n);
        turned.keep(std::move(before), keep(store_, n));
      } catch (const EJpegError&) {
        left.emplace_back(n, std::current_exception());
      } catch (const EReadError&) {
        left.emplace_back(n, std::current_exception());
      }
    }
  }));
  return left;
}

}  // namespace kadrix
