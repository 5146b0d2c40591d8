#pragma once
// Choosing an archive for a single-file load (the first half of the main
// window's GET_UNPACK_ZIP_FOLDER; the second half, unpacking into a private
// folder, is UnpackedArchive), so that a caller can look at the name before
// anything is unpacked.
#include <QString>

#include "core/prompt.h"

namespace archive {

// The open dialog's filter for ZIP archives.
extern const QString kZipFilter;  // "Файлы zip (*.zip)"

// The archive to load: the file-tree node's text (an archive in the archive
// root) when the load started in the tree, otherwise the user's choice in
// an open dialog. Empty when cancelled or the node is empty.
QString chooseArchive(Prompt& prompt, const QString& filesDir, const QString& treeNodeText = QString());

}  // namespace archive
