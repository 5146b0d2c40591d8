#include "app/ui/action_list.h"

#include <QApplication>
#include <QStyle>

#include "core/ui/lazy_icon.h"

QIcon ActionList::iconFor(const QString& key) {
  static const QHash<QString, QStyle::StandardPixmap> map = {
      {"exit", QStyle::SP_DialogCloseButton},
      {"loadAll", QStyle::SP_DirOpenIcon},
      {"saveAll", QStyle::SP_DriveHDIcon},
      {"save", QStyle::SP_DialogSaveButton},
      {"open", QStyle::SP_DialogOpenButton},
      {"saveXml", QStyle::SP_DialogSaveButton},
      {"openXml", QStyle::SP_FileDialogStart},
      {"openBin", QStyle::SP_FileIcon},
      {"close", QStyle::SP_TitleBarCloseButton},
      {"read", QStyle::SP_ArrowDown},
      {"write", QStyle::SP_ArrowUp},
      {"refresh", QStyle::SP_BrowserReload},
      {"clock", QStyle::SP_BrowserReload},
      {"stop", QStyle::SP_MediaStop},
      {"test", QStyle::SP_MediaPlay},
      {"left", QStyle::SP_ArrowLeft},
      {"right", QStyle::SP_ArrowRight},
      {"up", QStyle::SP_ArrowUp},
      {"calibr", QStyle::SP_FileDialogContentsView},
      {"clear", QStyle::SP_DialogResetButton},
      {"link", QStyle::SP_DriveNetIcon},
      {"ethernet", QStyle::SP_DriveNetIcon},
      {"async", QStyle::SP_MediaSeekForward},
      {"sync", QStyle::SP_MediaSkipForward},
      {"serLog", QStyle::SP_FileDialogDetailedView},
      {"serLogOn", QStyle::SP_FileDialogListView},
      {"user", QStyle::SP_DirHomeIcon},
      {"developer", QStyle::SP_ComputerIcon},
      {"viewParam", QStyle::SP_FileDialogDetailedView},
      {"viewEvent", QStyle::SP_FileDialogListView},
      {"viewId", QStyle::SP_FileDialogInfoView},
      {"about", QStyle::SP_MessageBoxInformation},
  };
  const auto it = map.constFind(key);
  if (it == map.constEnd() || !QApplication::style()) return QIcon();
  // The style reads every size of a standard icon's images when the icon is
  // made; most actions' icons are never drawn (windows not yet opened, menus
  // not yet unfolded), so each is read when first drawn.
  const QStyle::StandardPixmap sp = *it;
  return lazyicon::make([sp] {
    QStyle* style = QApplication::style();
    return style ? style->standardIcon(sp) : QIcon();
  });
}

void ActionList::setCaption(QAction* a, const QString& caption) {
  if (!a) return;
  const ActionDef* d = actions::find(a->objectName());
  a->setText(d ? d->menuText(caption) : mnemonic::mark(caption));
}

ActionList::ActionList(QObject* parent) : QObject(parent) {
  for (const ActionDef& d : actions::table()) {
    auto* a = new QAction(d.menuText(), this);
    const QString name = QString::fromLatin1(d.name);
    a->setObjectName(name);
    a->setToolTip(d.hintText());
    a->setStatusTip(d.hintText());
    a->setCheckable(d.checkable);
    if (d.icon) a->setIcon(iconFor(QString::fromLatin1(d.icon)));
    if (d.visOwner == VisOwner::Window) a->setVisible(false);
    connect(a, &QAction::triggered, this, [this, a, name](bool checked) {
      // Put the mark back (with the usual change signals, so that buttons and
      // menus showing it follow): the command decides about it.
      if (a->isCheckable()) a->setChecked(!checked);
      execute(name);
    });
    actions_.insert(name, a);
    order_.append(a);
  }
}

void ActionList::setHandler(const QString& name, std::function<void()> handler) {
  handlers_.insert(name, std::move(handler));
}

void ActionList::execute(const QString& name) {
  // A command that would start a job while another runs is refused, however
  // it was given (menu, key, button, the program itself).
  if (mayRun && !mayRun(name)) return;
  const auto it = handlers_.constFind(name);
  if (it != handlers_.constEnd() && *it) {
    const auto h = *it;  // the handler may replace itself
    h();
  }
  emit executed(name);
}

void ActionList::refresh(const ActionState& s) {
  for (const ActionDef& d : actions::table()) {
    QAction* a = actions_.value(QString::fromLatin1(d.name));
    const bool starter = actions::startsJob(QLatin1String(d.name));
    if (d.enabled || starter) {
      const bool e = actions::enabledBy(d, s);
      if (a->isEnabled() != e) a->setEnabled(e);
    }
    if (starter) {
      // The tool tip of a command held back names the job that holds it.
      const QString tip = s.job.isEmpty() ? d.hintText() : d.hintText() + QStringLiteral(" (выполняется: ") + s.job + QLatin1Char(')');
      if (a->toolTip() != tip) a->setToolTip(tip);
    }
    if (d.visOwner == VisOwner::Table) {
      const bool v = actions::visibleBy(d, s);
      if (a->isVisible() != v) a->setVisible(v);
    }
  }
}

actions::RefreshVisResult ActionList::applyRefreshVis(const ActionState& s, bool ext) {
  actions::RefreshVisResult r = actions::REFRESH_VIS_RULES(s, ext);
  if (QAction* a = action(QStringLiteral("aExtend"))) {
    setCaption(a, r.extendCaption);
    a->setToolTip(r.extendCaption);
    a->setStatusTip(r.extendCaption);
    a->setIcon(iconFor(ext ? QStringLiteral("developer") : QStringLiteral("user")));
  }
  for (const auto& [def, visible] : r.visible) {
    QAction* a = actions_.value(QString::fromLatin1(def->name));
    if (a->isVisible() != visible) a->setVisible(visible);
  }
  return r;
}
