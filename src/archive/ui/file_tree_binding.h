#pragma once
// The main window's tree "Список окон и файлов" at work: refilled through
// the window's fillWindowsList hook, window nodes open their windows, and
// the pop-up menu and the Delete key load, delete and copy the entries of
// the archive root. While a load runs from the tree, treeArchive() names
// the selected archive (FLAG_MOUSE_DROP) and no file dialog is shown.
// Entries dragged onto "Параметры" load; files dropped from outside are
// copied into the archive root (onto "Files") or copied in and loaded (onto
// "Параметры"). The nodes carry images by kind and state.
#include <QObject>
#include <QPointer>
#include <functional>

#include "archive/file_tree.h"

class TShell;
class QTreeView;
struct TStore;
class Prompt;
class QAction;

class FileTreeBinding : public QObject {
  Q_OBJECT
 public:
  FileTreeBinding(TShell& shell, const TStore& store, Prompt& prompt, std::function<QString()> filesDir,
                  QObject* parent = nullptr);
  ~FileTreeBinding() override;

  FileTreeModel model;
  bool FLAG_MOUSE_DROP = false;

  void FILLWINDOWSLIST(bool paramsOnly);
  // Fills asked for before the window has first painted wait until it has
  // (the program's start: the window shows first, the archives follow).
  void fillAfterFirstPaint();
  // The selected node's text while a load runs from the tree; a null string otherwise.
  QString treeArchive() const;
  // The node a click or selection change lands on.
  void nodeActivated(const QModelIndex& index);
  // Pop-up commands.
  void pmTreeLoadFile();
  // The drops (the model tells them; run after the drop has ended).
  void loadDroppedEntry(const QString& text);
  void importDroppedFiles(const QStringList& paths, bool load);
  // The XML load of an archive-root entry (aFileLoadXml from the tree);
  // unset: the command runs as from the menu.
  std::function<void(const QString& entry)> loadXml;
  void pmDelTreeNode(bool fromKey = false);
  void pmTreeCopyFile();
  void pmXMLfiles();
  bool xmlMode() const;

  QAction* actLoad = nullptr;
  QAction* actDelete = nullptr;
  QAction* actCopy = nullptr;
  QAction* actXml = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QModelIndex selected() const;
  bool paramsOnlyShown() const;
  // Selects the entry and runs its load command as from the tree.
  void loadEntry(const QString& text, bool xmlToo);
  TShell* shell_;
  QPointer<QWidget> window_;
  QPointer<QTreeView> tree_;
  const TStore& store_;
  Prompt& prompt_;
  std::function<QString()> filesDir_;
  bool waitForPaint_ = false;
  bool fillPending_ = false;
  bool pendingParamsOnly_ = false;
};
