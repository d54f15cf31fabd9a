#include "gui/qt_desktop.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "gui/translation.h"

namespace kmx::gui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QString Patterns(const QString& pattern) {
    if (pattern == QStringLiteral("*.*")) return QStringLiteral("*");
    QStringList all;
    for (const QString& p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        all << p;
        if (p.toUpper() != p) all << p.toUpper();
        if (p.toLower() != p) all << p.toLower();
    }
    all.removeDuplicates();
    return all.join(QLatin1Char(' '));
}

std::optional<std::string> Ask(QWidget* parent, const FileDialogSpec& dialog, bool save) {
    QFileDialog box(parent, Tr(dialog.Title));
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The overwrite question is the program's own where it asks one.
    box.setOption(QFileDialog::DontConfirmOverwrite, true);
    box.setDirectory(dialog.InitialDir.empty() ? QDir::currentPath() : Q(dialog.InitialDir));
    box.setNameFilter(QtFilter(TrUtf8(dialog.Filter)));
    QString ext = Q(dialog.DefaultExt);
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    box.setDefaultSuffix(ext);
    box.selectFile(Q(dialog.FileName));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
    // Names inside the working folder stay relative, as the program names its own files.
    const QString chosen = QDir::current().relativeFilePath(box.selectedFiles().front());
    return chosen.startsWith(QStringLiteral("..")) ? box.selectedFiles().front().toStdString()
                                                   : chosen.toStdString();
}

}  // namespace

QString QtFilter(const std::string& filter) {
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // A description that shows its pattern in brackets keeps it for the eye; Qt reads the
        // last bracket, so the patterns go after it.
        out << description + QStringLiteral(" (") + Patterns(parts[i + 1]) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

std::optional<std::string> QtDesktop::OpenFileName(const FileDialogSpec& dialog) {
    return Ask(Parent, dialog, false);
}

std::optional<std::string> QtDesktop::SaveFileName(const FileDialogSpec& dialog) {
    return Ask(Parent, dialog, true);
}

bool QtDesktop::FileExists(const std::string& path) {
    return QFileInfo::exists(Q(path));
}

}  // namespace kmx::gui
