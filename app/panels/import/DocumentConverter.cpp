#include "app/panels/import/DocumentConverter.h"

#include "platform/LangPack.h"
#include "platform/RtfWriter.h"

#include <QFileInfo>

namespace panels {

QByteArray withSourcePath(QByteArray rtf, const QString& copyPath, const QString& sourcePath)
{
    // The office program read a copy: a field that shows the document's
    // full path or folder shows the copy's. Only a plain ASCII path can be
    // found as the office program writes it.
    const QByteArray copy = copyPath.toUtf8();
    if (copyPath.isEmpty() || copy.size() != copyPath.size())
        return rtf;
    const QFileInfo source(sourcePath);
    const QString folder = QFileInfo(copyPath).absolutePath();
    const auto rtfText = [](const QString& text) { return "{\\uc1 " + platform::rtfEscapedText(text) + '}'; };
    rtf.replace(copy, rtfText(source.absoluteFilePath()));
    return rtf.replace(folder.toUtf8() + '/', rtfText(source.absolutePath() + u'/'));
}

QString documentConversionError() { return platform::langString(63380); }

QString documentUnreadableError(const QString& path)
{
    return platform::langString(48301).arg(path);
}

QString documentTimedOutError(const QString& path)
{
    return platform::langString(48343).arg(path);
}

OfficeDocumentConverter::OfficeDocumentConverter(QObject* parent) : DocumentConverter(parent)
{
    connect(&m_conversion, &OfficeConversion::finished, this,
            [this](bool ok, const QByteArray& data, const QString& reason, OfficeConversion::Failure failure) {
                // Whatever came out must be an RTF document, or the editor
                // would show its bytes as text.
                if (ok && data.startsWith("{\\rtf")) {
                    emit converted(withSourcePath(data, m_conversion.copyPath(), m_path));
                    return;
                }
                qInfo("document conversion: %s", qPrintable(ok ? QStringLiteral("not an RTF document") : reason));
                emit failed(officeFailureMessage(
                    failure, m_path,
                    {documentConversionError(), documentTimedOutError(m_path), documentUnreadableError(m_path)}));
            });
}

void OfficeDocumentConverter::convert(const QString& path)
{
    m_path = path;
    // A compound file is read as a word-processor document only: left to
    // guess, the office program takes a damaged one for text. Other files
    // named ".doc" (a package, RTF, HTML, text) keep the guess.
    m_conversion.start(path, QStringLiteral("rtf"), InputFilters{QStringLiteral("MS Word 97"), QString()});
}

} // namespace panels
