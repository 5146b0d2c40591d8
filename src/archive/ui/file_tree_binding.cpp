#include "archive/ui/file_tree_binding.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>

#include "app/prompt.h"
#include "app/store.h"
#include "app/ui/action_list.h"
#include "app/ui/main_form.h"
#include "common/string_tables.h"

FileTreeBinding::FileTreeBinding(Tmain_form& form, Prompt& prompt, std::function<QString()> filesDir, QObject* parent)
    : QObject(parent), form_(&form), prompt_(prompt), filesDir_(std::move(filesDir)) {
  QTreeView* tv = form.TreeView1;
  tv->setModel(&model);
  tv->installEventFilter(this);
  connect(tv, &QTreeView::clicked, this, &FileTreeBinding::nodeActivated);
  connect(tv->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) { nodeActivated(i); });

  actLoad = form.pmTree->addAction(QStringLiteral("Загрузить ZIP файл"), this, &FileTreeBinding::pmTreeLoadFile);
  actLoad->setObjectName(QStringLiteral("pmTreeLoadFile"));
  actDelete = form.pmTree->addAction(QStringLiteral("Удалить файл, папку"), this, [this] { pmDelTreeNode(false); });
  actDelete->setObjectName(QStringLiteral("pmDelTreeNode"));
  actCopy = form.pmTree->addAction(QStringLiteral("Копировать файл"), this, &FileTreeBinding::pmTreeCopyFile);
  actCopy->setObjectName(QStringLiteral("pmTreeCopyFile"));
  actXml = form.pmTree->addAction(QStringLiteral("ZIP файлы"), this, &FileTreeBinding::pmXMLfiles);
  actXml->setObjectName(QStringLiteral("pmXMLfiles"));
  actXml->setCheckable(true);
  actXml->setToolTip(QStringLiteral("ZIP файлы"));

  form.hooks.fillWindowsList = [this](bool paramsOnly) { FILLWINDOWSLIST(paramsOnly); };
}

FileTreeBinding::~FileTreeBinding() {
  if (form_) {
    form_->hooks.fillWindowsList = nullptr;
    form_->TreeView1->removeEventFilter(this);
    form_->TreeView1->setModel(nullptr);
  }
}

bool FileTreeBinding::xmlMode() const { return actXml && actXml->isChecked(); }

void FileTreeBinding::FILLWINDOWSLIST(bool paramsOnly) {
  filetree::WindowFacts f;
  QAction* eth = form_->action(QStringLiteral("aEthernet"));
  f.ethernet = eth && eth->isChecked();
  f.linked = form_->store().LINKED;
  model.setNodes(filetree::FILLTREEVIEW(paramsOnly, f, filesDir_(), xmlMode()));
  form_->TreeView1->expand(model.findNode(filetree::kFilesNode));
}

QModelIndex FileTreeBinding::selected() const { return form_->TreeView1->currentIndex(); }

QString FileTreeBinding::treeArchive() const {
  if (!FLAG_MOUSE_DROP) return QString();
  const QString t = selected().data().toString();
  return t.isNull() ? QStringLiteral("") : t;
}

void FileTreeBinding::nodeActivated(const QModelIndex& index) {
  if (!index.isValid() || index.parent().isValid()) return;
  const QString t = index.data().toString();
  const char* action = nullptr;
  if (t == STR_WIN[WIN_PARAM]) action = "aViewParam";
  else if (t == STR_WIN[WIN_EVENT]) action = "aViewEvent";
  else if (t == STR_WIN[WIN_EVENT_V7]) action = "aViewEvent_v7";
  else if (t == STR_WIN[WIN_TEST]) action = "aViewTest";
  else if (t == STR_WIN[WIN_CALIBR]) action = "aViewCalibr";
  else if (t == STR_WIN[WIN_ID]) action = "aViewId";
  if (action) form_->actionList().execute(QLatin1String(action));
}

void FileTreeBinding::pmTreeLoadFile() {
  const QModelIndex i = selected();
  if (!model.isFilesEntry(i)) return;
  const QString t = i.data().toString();
  if (!t.contains(QLatin1String(".zip"))) return;
  FLAG_MOUSE_DROP = true;
  form_->actionList().execute(t.contains(QLatin1String("Params")) ? QStringLiteral("aFileLoadParam")
                                                                  : QStringLiteral("aFileLoadAll"));
  FLAG_MOUSE_DROP = false;
}

void FileTreeBinding::pmDelTreeNode(bool fromKey) {
  const QModelIndex i = selected();
  if (!model.isFilesEntry(i)) return;
  const QString msg = filetree::deleteEntry(filesDir_(), i.data().toString(), fromKey);
  if (!msg.isEmpty()) {
    prompt_.message(msg);
    return;
  }
  const bool paramsOnly = model.rowCount() == 2 && model.index(1, 0).data().toString() == filetree::kFilesNode;
  FILLWINDOWSLIST(paramsOnly);
  form_->TreeView1->setCurrentIndex(model.findNode(filetree::kFilesNode));
}

void FileTreeBinding::pmTreeCopyFile() {
  const QModelIndex i = selected();
  if (!model.isFilesEntry(i)) return;
  const QString t = i.data().toString();
  const QString src = filesDir_() + t;
  if (!QFileInfo(src).isFile()) return;
  const QString dst = prompt_.saveFile(QStringLiteral("Сохранение ZIP файла"), filesDir_() + t + QStringLiteral(".bak"),
                                       QStringLiteral("Файлы zip(*.zip)"));
  if (dst.isEmpty()) return;
  QFile::remove(dst);
  bool ok = QFile::copy(src, dst);
  if (ok) {
    QFile out(dst);
    ok = out.open(QIODevice::ReadWrite) &&
         out.setFileTime(QFileInfo(src).lastModified(), QFileDevice::FileModificationTime);
  }
  prompt_.message(ok ? QStringLiteral("Файл ") + t + QStringLiteral(" скопирован в ") + dst
                     : QStringLiteral("Копирование не удалось"));
}

void FileTreeBinding::pmXMLfiles() {
  const QString text = xmlMode() ? QStringLiteral("ZIP + XML файлы") : QStringLiteral("ZIP файлы");
  actXml->setText(text);
  actXml->setToolTip(text);
  FILLWINDOWSLIST(false);
}

bool FileTreeBinding::eventFilter(QObject* watched, QEvent* event) {
  // The event is looked at before the window: while the main window is being
  // destroyed its widgets still send events, and it is no longer a Tmain_form.
  if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && form_ &&
      watched == form_->TreeView1) {
    pmDelTreeNode(true);
    return true;
  }
  return QObject::eventFilter(watched, event);
}
