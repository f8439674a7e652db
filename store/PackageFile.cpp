#include "store/PackageFile.h"

// Qt
#include <QFile>

// Standard
#include <memory>
#include <string>
#include <utility>

// Local
#include "container/QuavStreamCol.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "store/PackageStore.h"

namespace kadrix::PackageFile {

namespace {

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The container keeps nothing once the file operation has ended, however it
// ends.
struct ClearOnExit {
  TQuavStreams& container;
  ~ClearOnExit() { container.ClearStreams(); }
};

}  // namespace

Opened open(TQuavStreams& container, const QString& path, PackageStore& store,
            const std::function<void()>& afterRead) {
  const ClearOnExit clear{container};
  container.LoadFromFile(localPath(path));
  if (afterRead) afterRead();
  // The entry's bytes go to the store as they are, without a copy or a file.
  MemoryStream inner;
  if (!container.TakeStream(PayloadEntryName, inner)) return Opened::NoPayload;
  store.ChargerUnPaquet(std::move(inner), path);
  return Opened::Package;
}

void save(TQuavStreams& container, const QString& path, PackageStore& store) {
  const ClearOnExit clear{container};
  store.movePackageIntoSaveBuffer();
  // The bytes come back from wherever they are: still in SaveBuffer, or in
  // the container's entry.
  const auto restore = [&] {
    if (store.SaveBuffer.size() == 0) container.TakeStream(PayloadEntryName, store.SaveBuffer);
    store.restorePackageData();
  };
  try {
    container.AddStream(PayloadEntryName, std::move(store.SaveBuffer));
    AtomicFile file(localPath(path));
    try {
      const std::unique_ptr<FileStream> stream = file.stream();
      container.SaveToStream(*stream);
      stream->close();
    } catch (const EStreamError& e) {
      // The user chose the target; the temporary name means nothing to them.
      throw EWriteError(file.target(), e.error(), e.operation());
    }
    file.commit();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace kadrix::PackageFile
