/*
 * Builds flat OpenDocument spreadsheet bytes for the import tests. flatDocument wraps
 * caller-supplied automatic styles, table markup and optional settings in a fixed root element,
 * font declarations and common styles. richSheet fills those slots with one three-column,
 * three-row sheet. Everything is plain string concatenation, so the fragments must be well-formed
 * XML that uses only the prefixes the root declares; nothing is checked here.
 */
#pragma once
// Flat spreadsheets written by hand for the import tests.
#include <QByteArray>
#include <QString>

namespace sheetfixtures {

// A document around the given automatic styles and table body.
inline QByteArray flatDocument(const QString& styles, const QString& table, const QString& settings = {})
{
    // The root declares every prefix the fragments here use, plus config and number, so settings
    // or styles passed in may use those too. The mimetype attribute marks the document as a
    // spreadsheet.
    QString doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
        " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\""
        " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
        " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n");
    // Settings go straight after the root start tag and before the font declarations, so the
    // argument must be a whole settings element or empty; the default empty string adds nothing.
    doc += settings;
    // Fixed shared styles: both fonts that cell styles may name, a 10pt Liberation Sans default
    // for table cells, and the Default cell style that every ce style in richSheet names as its
    // parent.
    doc += QStringLiteral(
        "<office:font-face-decls><style:font-face style:name=\"Liberation Sans\" svg:font-family=\"'Liberation Sans'\"/>"
        "<style:font-face style:name=\"DejaVu Serif\" svg:font-family=\"'DejaVu Serif'\"/></office:font-face-decls>\n"
        "<office:styles><style:default-style style:family=\"table-cell\"><style:text-properties style:font-name=\"Liberation Sans\" fo:font-size=\"10pt\"/></style:default-style>"
        "<style:style style:name=\"Default\" style:family=\"table-cell\"/></office:styles>\n");
    // The wrapper is written even when styles is empty, giving an empty automatic-styles element.
    doc += QStringLiteral("<office:automatic-styles>") + styles + QStringLiteral("</office:automatic-styles>\n");
    doc += QStringLiteral("<office:body><office:spreadsheet>") + table + QStringLiteral("</office:spreadsheet></office:body></office:document>\n");
    // Encoded as UTF-8 to match the encoding the XML declaration states.
    return doc.toUtf8();
}

// A sheet with every property the import takes:
//   A1:B2 merged "Title" bold, centred, thin border all round;
//   A3 1234.4 italic right-aligned 14pt serif; B3 "left" left-aligned,
//   double bottom; C1 "x" underlined and struck out; row 1 is 30pt high,
//   column A 3cm and column C 1in wide.
inline QByteArray richSheet()
{
    // co1 to co3 serve columns A to C in order, ro1 serves row 1 and ro2 serves rows 2 and 3. ce1
    // to ce4 are the title, number, left-text and struck-text formats. text-align-source fix makes
    // the alignment come from fo:text-align, where end and start mean right and left in
    // left-to-right text.
    const QString styles = QStringLiteral(
        "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"3cm\"/></style:style>"
        "<style:style style:name=\"co2\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"2.258cm\"/></style:style>"
        "<style:style style:name=\"co3\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"1in\"/></style:style>"
        "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"30pt\"/></style:style>"
        "<style:style style:name=\"ro2\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"0.452cm\"/></style:style>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:parent-style-name=\"Default\">"
        "<style:table-cell-properties fo:border=\"0.74pt solid #000000\" style:text-align-source=\"fix\"/>"
        "<style:paragraph-properties fo:text-align=\"center\"/><style:text-properties fo:font-weight=\"bold\"/></style:style>"
        "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:parent-style-name=\"Default\">"
        "<style:table-cell-properties style:text-align-source=\"fix\"/><style:paragraph-properties fo:text-align=\"end\"/>"
        "<style:text-properties fo:font-style=\"italic\" fo:font-size=\"14pt\" style:font-name=\"DejaVu Serif\"/></style:style>"
        "<style:style style:name=\"ce3\" style:family=\"table-cell\" style:parent-style-name=\"Default\">"
        "<style:table-cell-properties fo:border-bottom=\"1.1pt double #000000\" style:text-align-source=\"fix\"/>"
        "<style:paragraph-properties fo:text-align=\"start\"/></style:style>"
        "<style:style style:name=\"ce4\" style:family=\"table-cell\" style:parent-style-name=\"Default\">"
        "<style:text-properties style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" style:text-underline-color=\"font-color\""
        " style:text-line-through-style=\"solid\"/></style:style>");
    // Covered cells keep the grid in step: B1 sits under the span, and one covered cell with
    // columns-repeated 2 stands for A2 and B2, so the plain empty cells close rows 2 and 3 as
    // column C. A3 carries its number in office:value as well as in its displayed text.
    const QString table = QStringLiteral(
        "<table:table table:name=\"Sheet1\">"
        "<table:table-column table:style-name=\"co1\"/><table:table-column table:style-name=\"co2\"/>"
        "<table:table-column table:style-name=\"co3\"/>"
        "<table:table-row table:style-name=\"ro1\">"
        "<table:table-cell table:style-name=\"ce1\" office:value-type=\"string\" table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\"><text:p>Title</text:p></table:table-cell>"
        "<table:covered-table-cell table:style-name=\"ce1\"/>"
        "<table:table-cell table:style-name=\"ce4\" office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:style-name=\"ro2\"><table:covered-table-cell table:style-name=\"ce1\" table:number-columns-repeated=\"2\"/><table:table-cell/></table:table-row>"
        "<table:table-row table:style-name=\"ro2\">"
        "<table:table-cell table:style-name=\"ce2\" office:value-type=\"float\" office:value=\"1234.4\"><text:p>1234.4</text:p></table:table-cell>"
        "<table:table-cell table:style-name=\"ce3\" office:value-type=\"string\"><text:p>left</text:p></table:table-cell>"
        "<table:table-cell/></table:table-row>"
        "</table:table>");
    return flatDocument(styles, table);
}

} // namespace sheetfixtures
