#pragma once
// Choosing an archive for a single-file load and unpacking it beside itself
// (the main window's GET_UNPACK_ZIP_FOLDER, in two steps so a caller can
// look at the name before anything is written).
#include <QString>

#include "app/prompt.h"

namespace archive {

// The archive to load: the file-tree node's text (an archive in the archive
// root) when the load started in the tree, otherwise the user's choice in
// an open dialog. Empty when cancelled or the node is empty.
QString chooseArchive(Prompt& prompt, const QString& filesDir, const QString& treeNodeText = QString());

struct UnpackedFolder {
  QString folder;  // the unpacked folder with "/", empty when unpacking failed
  QString error;   // why, when the archive could not be read
};
// Unpacks the archive into its own folder; the result is that folder plus
// the archive name without ".zip".
UnpackedFolder unpackBeside(const QString& zipPath);

// Both steps: the unpacked folder, or an empty string.
QString GET_UNPACK_ZIP_FOLDER(Prompt& prompt, const QString& filesDir, const QString& treeNodeText = QString(),
                              QString* error = nullptr);

}  // namespace archive
