/*
 * Wraps Qt message boxes and file dialogs so that seams held by spine::seams() can answer in place
 * of the user, and so that Qt's own file dialog shows sizes, dates and kinds in the language
 * pack's locale. Every message goes through show, which records the text, then tries a queued
 * answer, then a handler, and only then opens a real QMessageBox. Each file getter first tries a
 * queued list of names and otherwise runs runFileDialog. runFileDialog installs FilesInLanguage as
 * the proxy model and keeps the dialog locale as Qt's default while the dialog lives.
 * filterFromPack turns a pack string of alternating label and pattern pieces into a Qt filter
 * string.
 */
#include "app/controls/MessageBox.h"

#include "app/spine/Seams.h"
#include "platform/LangPack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>
#include <optional>

namespace controls {

namespace {

// When this yields a list, the file getters return from it and open no dialog.
std::optional<QStringList> takeNames()
{
    return spine::takeNext(spine::seams().nextFileNames);
}

// Pack string ids of the two kinds the type column can replace; if the pack's text for either is
// empty, Qt's own kind is shown.
constexpr unsigned kFolderType = 63405;
constexpr unsigned kProgramListType = 63406;

// A file's date as the language writes dates, with a 24-hour time (Qt's
// short times of some languages hold a day period it cannot write).
QString dateText(const QDateTime& when)
{
    return platform::qtDialogLocale().toString(when.date(), QLocale::ShortFormat) + u' '
         + when.time().toString(QStringLiteral("HH:mm"));
}

// Qt's file dialog in the window's language: sizes and dates as the
// language writes them, folders and program lists (".pl", which the
// system calls Perl scripts) by the pack's words.
class FilesInLanguage final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only the display role of columns 1 to 3 (size, type, date) is rewritten, and only when the
    // source is a QFileSystemModel; every other role, column or source falls through to the plain
    // identity mapping.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale locale = platform::qtDialogLocale();
        switch (index.column()) {
        case 1:
            // A folder gets an empty size. A file's byte count is written by formattedDataSize in
            // the dialog locale, so 2048 bytes shows as "2.00 KiB" in English.
            return info.isDir() ? QString() : locale.formattedDataSize(info.size());
        case 2:
            // The folder word is used only when the pack has one. Otherwise, and for any file
            // whose suffix is not "pl" (compared case-insensitively, so ".PL" also counts), the
            // break hands the kind back to QFileSystemModel.
            if (const QString folder = platform::langString(kFolderType); info.isDir() && !folder.isEmpty())
                return folder;
            if (const QString list = platform::langString(kProgramListType);
                info.suffix().compare(QLatin1String("pl"), Qt::CaseInsensitive) == 0 && !list.isEmpty())
                return list;
            break;
        default:
            // Reached only for column 3, given the range check above.
            return dateText(info.lastModified());
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The other files' kinds come from the system's type names, which follow
// the default locale: the dialog's language while it is open.
class DefaultLocaleScope {
public:
    // m_was is default-constructed before this body runs, so it holds the previous default locale.
    // The destructor puts that locale back.
    DefaultLocaleScope() { QLocale::setDefault(platform::qtDialogLocale()); }
    ~DefaultLocaleScope() { QLocale::setDefault(m_was); }
    // Not copyable, so the old locale is restored exactly once.
    DefaultLocaleScope(const DefaultLocaleScope&) = delete;
    DefaultLocaleScope& operator=(const DefaultLocaleScope&) = delete;

private:
    QLocale m_was;
};

QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                          QFileDialog::AcceptMode accept, QFileDialog::FileMode mode)
{
    // Declared before the dialog, so it is destroyed after the dialog, and the language default
    // covers the dialog's whole life.
    DefaultLocaleScope locale;
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    // The proxy is parented to the dialog, so it is deleted with the dialog.
    dialog.setProxyModel(new FilesInLanguage(&dialog));
    // The date column fits a date as the language writes it.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // The sample has a two-digit day, month, hour and minute, so the column is measured for a
        // full-width date. Two line heights of padding come on top of the text's width.
        const QString sample = dateText(QDateTime(QDate(2000, 12, 28), QTime(23, 58)));
        const QFontMetrics metrics = view->fontMetrics();
        const int dateWidth = metrics.horizontalAdvance(sample) + 2 * metrics.height();
        view->header()->resizeSection(3, dateWidth);
        // And the type column the pack's kinds.
        int typeWidth = view->header()->sectionSize(2);
        // The type column only grows: it takes the largest of its current width and each pack word
        // plus the same padding. An empty pack word adds only the padding.
        for (unsigned id : {kFolderType, kProgramListType})
            typeWidth = qMax(typeWidth, metrics.horizontalAdvance(platform::langString(id)) + 2 * metrics.height());
        view->header()->resizeSection(2, typeWidth);
        // The dialog is at least 460 pixels plus both columns wide, and 420 tall. For example, a
        // type column of 120 and a date column of 150 give 730 by 420, unless sizeHint is larger.
        dialog.resize(dialog.sizeHint().expandedTo(QSize(460 + typeWidth + dateWidth, 420)));
    }
    // A cancelled dialog gives an empty list, so the callers' value(0) returns an empty QString.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

MessageBox::Button MessageBox::notice(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                      Buttons buttons)
{
    // The application name serves as the title, and the header's default applies for the default
    // button.
    return show(icon, parent, QCoreApplication::applicationName(), text, buttons);
}

MessageBox::Button MessageBox::show(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                    const QString& text, Buttons buttons, Button defaultButton)
{
    spine::Seams& s = spine::seams();
    // The text is recorded before any seam answers, so lastText reports it whichever way the call
    // is answered.
    s.lastMessage = text;
    // A queued answer comes before the messageBox handler, and the handler comes before a real
    // box.
    if (auto answer = spine::takeNext(s.nextAnswer))
        return *answer;
    if (auto answer = s.messageBox)
        return answer(spine::MessageRequest{parent, icon, title, text, buttons});
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    const int r = box.exec();
    // exec returns the value of the clicked standard button, which is cast back to Button.
    return static_cast<Button>(r);
}

MessageBox::Button MessageBox::information(QWidget* parent, const QString& title, const QString& text,
                                           Buttons buttons, Button defaultButton)
{
    return show(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::warning(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                                       Button defaultButton)
{
    return show(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                                        Buttons buttons, Button defaultButton)
{
    return show(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::question(QWidget* parent, const QString& title, const QString& text,
                                        Buttons buttons, Button defaultButton)
{
    return show(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

QString MessageBox::lastText() { return spine::seams().lastMessage; }

QString FileDialog::filterFromPack(const QString& packFilter)
{
    // Pieces alternate label and patterns. For example, "Pictures|*.bmp;*.jpg|Text|*.txt||" splits
    // into six pieces and becomes "Pictures (*.bmp *.jpg);;Text (*.txt)". The empty fifth piece
    // stops the loop. A last label with no patterns after it is dropped by the i + 1 test, and an
    // empty input gives an empty filter.
    const QStringList parts = packFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // The label usually shows the patterns already; Qt reads them from it.
        QString label = parts[i];
        // The piece is copied because replace changes the string in place. Semicolons become
        // spaces because Qt separates the patterns of one filter by spaces.
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        if (!label.contains(u'('))
            label += QStringLiteral(" (") + patterns + u')';
        filters << label;
    }
    return filters.join(QStringLiteral(";;"));
}

// Each filter comes from its own pack string.
QString FileDialog::pictureFilter() { return filterFromPack(platform::langString(48350)); }
QString FileDialog::gifFilter() { return filterFromPack(platform::langString(48351)); }
QString FileDialog::firmwareFilter() { return filterFromPack(platform::langString(48352)); }
QString FileDialog::workbookFilter() { return filterFromPack(platform::langString(48353)); }
QString FileDialog::textFilter() { return filterFromPack(platform::langString(48354)); }
QString FileDialog::usbFileFilter() { return filterFromPack(platform::langString(48355)); }

QString FileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter)
{
    // A queued empty list also answers the call, as an empty name.
    if (auto names = takeNames())
        return names->value(0);
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile).value(0);
}

QStringList FileDialog::getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter)
{
    if (auto names = takeNames())
        return *names;
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter)
{
    if (auto names = takeNames())
        return names->value(0);
    // AnyFile lets the user name a file that does not exist yet.
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile).value(0);
}

QString FileDialog::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    // Folders are answered from their own queue, nextDirectory, not from the queued file names.
    if (auto d = spine::takeNext(spine::seams().nextDirectory))
        return *d;
    return runFileDialog(parent, caption, dir, QString(), QFileDialog::AcceptOpen, QFileDialog::Directory).value(0);
}

} // namespace controls
