/*
 * Ties the main window's archive tree to its model, its pop-up menu and the file operations on the
 * archive root. Refills come through the shell's hook or after a change made here; they rebuild
 * the nodes and may be held back until the window has painted. User actions arrive as view
 * signals, menu actions, queued drop signals and filtered key events, and those on entries first
 * check that the node lies directly under "Files". Loads from the menu and from drops meet in
 * loadEntry(), which sets the flag that treeArchive() depends on.
 */
#include "archive/ui/file_tree_binding.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include "common/mnemonic.h"
#include "archive/ui/file_tree_icons.h"

#include "common/string_tables.h"
#include "core/prompt.h"
#include "core/shell.h"
#include "core/store.h"

FileTreeBinding::FileTreeBinding(TShell& shell, const TStore& store, Prompt& prompt, std::function<QString()> filesDir,
                                 QObject* parent)
    : QObject(parent),
      shell_(&shell),
      window_(shell.shellWindow()),
      tree_(shell.archiveTree()),
      store_(store),
      prompt_(prompt),
      filesDir_(std::move(filesDir)) {
  QTreeView* tv = tree_;
  QMenu* menu = shell.archiveTreeMenu();
  // The model goes in before the connections below: setModel() gives the view a new selection
  // model, and a connection made to an earlier one would not follow.
  tv->setModel(&model);
  tv->installEventFilter(this);
  // A click on the node that is already current changes no selection, so clicked is needed beside
  // currentChanged to open its window again.
  connect(tv, &QTreeView::clicked, this, &FileTreeBinding::nodeActivated);
  connect(tv->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) { nodeActivated(i); });
  // A right click selects the node first.
  connect(tv, &QWidget::customContextMenuRequested, this, [tv](const QPoint& p) {
    // A point with no node under it gives an invalid index, and the current node stays as it was.
    const QModelIndex i = tv->indexAt(p);
    if (i.isValid()) tv->setCurrentIndex(i);
  });
  // The view does not take ownership of a delegate; the parent passed here does.
  tv->setItemDelegate(new FileTreeIconDelegate(tv));
  tv->setDragEnabled(true);
  tv->setAcceptDrops(true);
  tv->setDropIndicatorShown(true);
  tv->setDragDropMode(QAbstractItemView::DragDrop);
  tv->setDefaultDropAction(Qt::CopyAction);
  // Loads and copies run after the drop has ended, so that the source of a
  // drag (another program) is never held by a message box.
  connect(&model, &FileTreeModel::entryDropped, this, &FileTreeBinding::loadDroppedEntry, Qt::QueuedConnection);
  connect(&model, &FileTreeModel::filesDropped, this, &FileTreeBinding::importDroppedFiles, Qt::QueuedConnection);

  actLoad = menu->addAction(mnemonic::mark(QStringLiteral("Загрузить ZIP файл")), this, &FileTreeBinding::pmTreeLoadFile);
  actLoad->setObjectName(QStringLiteral("pmTreeLoadFile"));
  // The fixed false tells deleteEntry() that the call comes from the menu and not from the Delete
  // key.
  actDelete = menu->addAction(mnemonic::mark(QStringLiteral("Удалить файл, папку")), this, [this] { pmDelTreeNode(false); });
  actDelete->setObjectName(QStringLiteral("pmDelTreeNode"));
  actCopy = menu->addAction(mnemonic::mark(QStringLiteral("Копировать файл")), this, &FileTreeBinding::pmTreeCopyFile);
  actCopy->setObjectName(QStringLiteral("pmTreeCopyFile"));
  actXml = menu->addAction(mnemonic::mark(QStringLiteral("ZIP файлы")), this, &FileTreeBinding::pmXMLfiles);
  actXml->setObjectName(QStringLiteral("pmXMLfiles"));
  actXml->setCheckable(true);
  actXml->setToolTip(QStringLiteral("ZIP файлы"));

  // Set last, because a fill reads actXml through xmlMode() and expands a node in a view that must
  // already have the model.
  shell.setFillWindowsList([this](bool paramsOnly) { FILLWINDOWSLIST(paramsOnly); });
}

// The window and the view may be destroyed before this object. shell_ is a plain pointer, so
// window_ decides whether it may still be used. A living view must let go of the model, which is a
// member and dies with this object.
FileTreeBinding::~FileTreeBinding() {
  if (window_) shell_->setFillWindowsList(nullptr);
  if (tree_) {
    tree_->removeEventFilter(this);
    tree_->setModel(nullptr);
  }
}

bool FileTreeBinding::xmlMode() const { return actXml && actXml->isChecked(); }

void FileTreeBinding::fillAfterFirstPaint() {
  if (!window_) return;
  waitForPaint_ = true;
  window_->installEventFilter(this);
}

void FileTreeBinding::FILLWINDOWSLIST(bool paramsOnly) {
  // Only the latest request is kept: a full fill followed by a parameters-only one ends in a
  // single parameters-only fill.
  if (waitForPaint_) {
    fillPending_ = true;
    pendingParamsOnly_ = paramsOnly;
    return;
  }
  filetree::WindowFacts f;
  f.journalsV7 = window_ && shell_->journalsV7();
  f.linked = store_.LINKED;
  model.setNodes(filetree::FILLTREEVIEW(paramsOnly, f, filesDir_(), xmlMode()));
  tree_->expand(model.findNode(filetree::kFilesNode));
}

// Parameters-only mode: "Files" is the second top-level node.
bool FileTreeBinding::paramsOnlyShown() const {
  // Refills after a deletion or an import pass this result on, so the tree keeps the mode it is
  // in.
  return model.rowCount() == 2 && model.index(1, 0).data().toString() == filetree::kFilesNode;
}

QModelIndex FileTreeBinding::selected() const { return tree_ ? tree_->currentIndex() : QModelIndex(); }

QString FileTreeBinding::treeArchive() const {
  // Null means that no load runs from the tree, so a null node text is turned into a non-null
  // string below to keep the two cases apart.
  if (!FLAG_MOUSE_DROP) return QString();
  const QString t = selected().data().toString();
  return t.isNull() ? QStringLiteral("") : t;
}

void FileTreeBinding::nodeActivated(const QModelIndex& index) {
  // Only top-level nodes open windows; an entry of "Files" that happens to bear a window's name
  // does nothing here.
  if (!index.isValid() || index.parent().isValid()) return;
  const QString t = index.data().toString();
  const char* action = nullptr;
  if (t == STR_WIN[WIN_PARAM]) action = "aViewParam";
  else if (t == STR_WIN[WIN_EVENT]) action = "aViewEvent";
  else if (t == STR_WIN[WIN_EVENT_V7]) action = "aViewEvent_v7";
  else if (t == STR_WIN[WIN_TEST]) action = "aViewTest";
  else if (t == STR_WIN[WIN_CALIBR]) action = "aViewCalibr";
  else if (t == STR_WIN[WIN_ID]) action = "aViewId";
  if (action && window_) shell_->execute(QLatin1String(action));
}

void FileTreeBinding::pmTreeLoadFile() {
  const QModelIndex i = selected();
  if (!model.isFilesEntry(i)) return;
  loadEntry(i.data().toString(), false);
}

void FileTreeBinding::loadEntry(const QString& text, bool xmlToo) {
  const QString action = filetree::loadActionFor(text, xmlToo);
  if (action.isEmpty() || !window_ || !tree_) return;
  // The node is looked up by text because a queued drop may arrive after a refill. If the first
  // match lies outside "Files", nothing is loaded.
  const QModelIndex node = model.findNode(text);
  if (!model.isFilesEntry(node)) return;
  // Selected before the flag is raised, since treeArchive() reads the current node while the
  // command runs.
  tree_->setCurrentIndex(node);
  FLAG_MOUSE_DROP = true;
  if (action == QLatin1String("aFileLoadXml") && loadXml)
    loadXml(text);
  else
    shell_->execute(action);
  FLAG_MOUSE_DROP = false;
}

void FileTreeBinding::loadDroppedEntry(const QString& text) { loadEntry(text, true); }

void FileTreeBinding::importDroppedFiles(const QStringList& paths, bool load) {
  if (!window_ || !tree_) return;
  QStringList errors, taken;
  for (const QString& p : paths) {
    const filetree::ImportResult r = filetree::importFile(filesDir_(), p);
    if (r.entry.isEmpty())
      errors << r.error;
    else
      taken << r.entry;
  }
  // The refill comes before loadEntry() and findNode(), which can find a new entry only once it is
  // in the model.
  FILLWINDOWSLIST(paramsOnlyShown());
  if (!errors.isEmpty()) prompt_.message(errors.join(QLatin1Char('\r')));
  if (load && taken.size() == 1) {
    loadEntry(taken[0], true);
  } else if (!taken.isEmpty()) {
    shell_->setStatusText(1, QStringLiteral("Скопировано в папку Files: ") + taken.join(QStringLiteral(", ")));
    tree_->setCurrentIndex(model.findNode(taken.last()));
  }
}

void FileTreeBinding::pmDelTreeNode(bool fromKey) {
  const QModelIndex i = selected();
  if (!model.isFilesEntry(i)) return;
  // An archive may be the only copy of what was read: a file goes only when
  // the engineer confirms it (a folder only when empty, and then it holds nothing).
  const QFileInfo fi(filesDir_() + i.data().toString());
  // isFile() follows links and is false for a broken link or a link to a folder, so isSymLink() is
  // asked too and these also need a confirmation.
  if ((fi.isFile() || fi.isSymLink()) &&
      !prompt_.question(QStringLiteral("Удалить файл ") + i.data().toString() + QStringLiteral("?"),
                        QStringLiteral("Удаление")))
    return;
  // The row is saved now because the refill replaces the nodes and the index must not be used
  // after it.
  const int row = i.row();
  const QString msg = filetree::deleteEntry(filesDir_(), i.data().toString(), fromKey);
  if (!msg.isEmpty()) {
    prompt_.message(msg);
    return;
  }
  FILLWINDOWSLIST(paramsOnlyShown());
  // The cursor stays where the entry was: on the one that took its place,
  // or on the last one when it was the last; on "Files" when none is left.
  const QModelIndex files = model.findNode(filetree::kFilesNode);
  const int left = model.rowCount(files);
  // With rows 0 to 2, deleting row 2 leaves two entries and min(2, 1) selects row 1; deleting row
  // 0 selects the new row 0.
  tree_->setCurrentIndex(left > 0 ? model.index(std::min(row, left - 1), 0, files) : files);
}

void FileTreeBinding::pmTreeCopyFile() {
  const QModelIndex i = selected();
  if (!model.isFilesEntry(i)) return;
  const QString t = i.data().toString();
  // Joined without a separator, so the function behind filesDir_ has to return a path ending in
  // "/".
  const QString src = filesDir_() + t;
  if (!QFileInfo(src).isFile()) return;
  // "a.zip" is offered as "a (копия).zip".
  const QString base = t.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ? t.chopped(4) : t;
  const QString dst = prompt_.saveFile(QStringLiteral("Сохранение ZIP файла"),
                                       filesDir_() + base + QStringLiteral(" (копия).zip"),
                                       QStringLiteral("Файлы zip (*.zip)"));
  if (dst.isEmpty()) return;
  // A copy onto the file itself would remove the only copy first.
  const QFileInfo di(dst);
  // Canonical paths resolve links, so a link leading back to the source is caught as well. They
  // are empty for a missing file, hence the exists() test first.
  if (di.exists() && di.canonicalFilePath() == QFileInfo(src).canonicalFilePath()) {
    prompt_.message(QStringLiteral("Копирование не удалось"));
    return;
  }
  // QFile::copy() refuses to overwrite, so an existing target is removed first.
  QFile::remove(dst);
  bool ok = QFile::copy(src, dst);
  if (ok) {
    QFile out(dst);
    // The copy takes over the source's modification time. Setting it needs an open file, and
    // ReadWrite opens without truncating what was just copied.
    ok = out.open(QIODevice::ReadWrite) &&
         out.setFileTime(QFileInfo(src).lastModified(), QFileDevice::FileModificationTime);
  }
  prompt_.message(ok ? QStringLiteral("Файл ") + t + QStringLiteral("\rскопирован в\r") + dst
                     : QStringLiteral("Копирование не удалось"));
}

void FileTreeBinding::pmXMLfiles() {
  // A checkable action changes its state before it reports the click, so xmlMode() already gives
  // the new mode.
  const QString text = xmlMode() ? QStringLiteral("ZIP + XML файлы") : QStringLiteral("ZIP файлы");
  actXml->setText(mnemonic::mark(text));
  actXml->setToolTip(text);
  FILLWINDOWSLIST(false);
}

bool FileTreeBinding::eventFilter(QObject* watched, QEvent* event) {
  // The event is looked at before the window: while the main window is being
  // destroyed its widgets still send events.
  if (waitForPaint_ && watched == window_ && event->type() == QEvent::Paint) {
    waitForPaint_ = false;
    window_->removeEventFilter(this);
    // After this paint has reached the screen.
    if (fillPending_)
      QTimer::singleShot(0, this, [this] {
        // Tested again because fillAfterFirstPaint() may have been called before the timer fired;
        // the fill then waits for the next paint.
        if (fillPending_ && !waitForPaint_) {
          fillPending_ = false;
          FILLWINDOWSLIST(pendingParamsOnly_);
        }
      });
  }
  if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && tree_ &&
      watched == tree_) {
    pmDelTreeNode(true);
    return true;
  }
  return QObject::eventFilter(watched, event);
}
