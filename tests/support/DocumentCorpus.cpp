/*
 * Builds the test corpus: single-file OpenDocument text assembled from fragments, RTF strings in
 * the forms various writers produce, and UTF-16 texts with and without a byte-order mark. Each
 * fragment in kParts becomes one document through flatOdt. combinedFlatOdt puts every fragment not
 * marked alone into one document, giving each fragment's '@' names their own prefix so they cannot
 * clash. documentCorpus lists every case by name, and expectedDifference matches a difference
 * between our rendering and the office program's against kExpected, a table of known causes.
 * convertWithOffice runs the office program headless to convert files, and officeProgram finds it
 * on the path.
 */
#include "support/DocumentCorpus.h"

#include "platform/RtfCodePage.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>

namespace support {
namespace {

// Shared head of every flat ODT document: the XML declaration, the office:document root with its
// namespaces, the font faces, and the common styles. It is deliberately left open, since flatOdt
// appends the automatic styles and the body and then closes the root. Fragments name "Standard",
// "Heading_20_1", "Heading_20_2", "Bullets" and "Numbers" directly, without '@', so these names
// are never prefixed and are shared by every fragment in a combined document.
const char* kHead = R"x(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
<style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'"/>
<style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'"/>
<style:font-face style:name="Arial" svg:font-family="Arial"/>
<style:font-face style:name="Times New Roman" svg:font-family="'Times New Roman'"/>
<style:font-face style:name="Courier New" svg:font-family="'Courier New'"/>
<style:font-face style:name="SimSun" svg:font-family="SimSun"/>
<style:font-face style:name="SimHei" svg:font-family="SimHei"/>
<style:font-face style:name="KaiTi" svg:font-family="KaiTi"/>
<style:font-face style:name="Microsoft YaHei" svg:font-family="'Microsoft YaHei'"/>
<style:font-face style:name="WenQuanYi Micro Hei" svg:font-family="'WenQuanYi Micro Hei'"/>
<style:font-face style:name="Symbol" svg:font-family="Symbol" style:font-charset="x-symbol"/>
</office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name="DejaVu Serif" fo:font-size="12pt" style:font-name-asian="SimSun" style:font-size-asian="12pt" style:font-name-complex="DejaVu Sans" style:font-size-complex="12pt"/></style:default-style>
<style:style style:name="Standard" style:family="paragraph" style:class="text"/>
<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="1"><style:text-properties fo:font-size="28pt" fo:font-weight="bold" style:font-size-asian="28pt" style:font-weight-asian="bold" style:font-size-complex="28pt" style:font-weight-complex="bold"/></style:style>
<style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="2"><style:text-properties fo:font-size="20pt" fo:font-weight="bold" style:font-size-asian="20pt" style:font-weight-asian="bold"/></style:style>
<text:list-style style:name="Bullets">
<text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="0.5in" fo:text-indent="-0.25in" fo:margin-left="0.5in"/></style:list-level-properties></text:list-level-style-bullet>
<text:list-level-style-bullet text:level="2" text:bullet-char="◦"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1in" fo:text-indent="-0.25in" fo:margin-left="1in"/></style:list-level-properties></text:list-level-style-bullet>
</text:list-style>
<text:list-style style:name="Numbers">
<text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="0.5in" fo:text-indent="-0.25in" fo:margin-left="0.5in"/></style:list-level-properties></text:list-level-style-number>
<text:list-level-style-number text:level="2" style:num-suffix=")" style:num-format="a"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1in" fo:text-indent="-0.25in" fo:margin-left="1in"/></style:list-level-properties></text:list-level-style-number>
</text:list-style>
</office:styles>
)x";

// One corpus case written as ODT: its automatic styles and its body, kept apart so that flatOdt
// can gather the styles of several cases into the single office:automatic-styles element that must
// come before the body.
struct FlatPart {
    // Corpus name of the case; when cases are combined, this name with hyphens turned to
    // underscores becomes the prefix that replaces '@'.
    const char* name;
    const char* styles; // automatic styles; "@" stands for the document's prefix
    // Content placed inside office:text. Every '@' byte in styles and body is replaced, including
    // those in table names, note ids and change ids, so a fragment cannot use '@' as literal text.
    const char* body;
    // Tracked changes stand first in the document's text: such a part
    // stands alone.
    bool alone = false;
};

// clang-format off
const FlatPart kParts[] = {
    {"latin-attributes",
     R"x(<style:style style:name="@B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="@I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
<style:style style:name="@U" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="@S" style:family="text"><style:text-properties style:text-line-through-style="solid"/></style:style>
<style:style style:name="@A" style:family="text"><style:text-properties fo:font-weight="bold" fo:font-style="italic" style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>)x",
     R"x(<text:p>Plain <text:span text:style-name="@B">bold</text:span> <text:span text:style-name="@I">italic</text:span> <text:span text:style-name="@U">underlined</text:span> <text:span text:style-name="@S">struck</text:span> <text:span text:style-name="@A">all three</text:span> end.</text:p>
<text:p>Second <text:span text:style-name="@B">paragraph,</text:span> still plain.</text:p>)x"},

    {"chinese-attributes",
     R"x(<style:style style:name="@B" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
<style:style style:name="@I" style:family="text"><style:text-properties fo:font-style="italic" style:font-style-asian="italic"/></style:style>
<style:style style:name="@U" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="@S" style:family="text"><style:text-properties style:text-line-through-style="solid"/></style:style>
<style:style style:name="@A" style:family="text"><style:text-properties style:font-name-asian="SimHei" style:font-size-asian="16pt" style:font-weight-asian="bold" style:font-style-asian="italic"/></style:style>)x",
     R"x(<text:p>普通文字<text:span text:style-name="@B">粗体字</text:span><text:span text:style-name="@I">斜体字</text:span><text:span text:style-name="@U">下划线</text:span><text:span text:style-name="@S">删除线</text:span>。</text:p>
<text:p><text:span text:style-name="@A">黑体粗斜十六点</text:span>，然后普通。</text:p>)x"},

    {"mixed-script",
     R"x(<style:style style:name="@M" style:family="text"><style:text-properties style:font-name="Arial" fo:font-size="14pt" fo:font-weight="bold" style:font-name-asian="SimHei" style:font-size-asian="20pt" style:font-weight-asian="normal"/></style:style>
<style:style style:name="@N" style:family="text"><style:text-properties fo:font-style="normal" style:font-style-asian="italic" style:font-name-asian="KaiTi"/></style:style>)x",
     R"x(<text:p><text:span text:style-name="@M">Mixed 中文 text 混合文字 123。</text:span></text:p>
<text:p>Latin <text:span text:style-name="@N">upright, 中文斜体 and upright</text:span> again.</text:p>
<text:p>中文开头 then Latin, 123 and 中文结尾</text:p>)x"},

    {"faces",
     R"x(<style:style style:name="@F1" style:family="text"><style:text-properties style:font-name="Arial" style:font-name-asian="SimSun"/></style:style>
<style:style style:name="@F2" style:family="text"><style:text-properties style:font-name="Times New Roman" style:font-name-asian="SimHei"/></style:style>
<style:style style:name="@F3" style:family="text"><style:text-properties style:font-name="Courier New" style:font-name-asian="KaiTi"/></style:style>
<style:style style:name="@F4" style:family="text"><style:text-properties style:font-name="DejaVu Sans" style:font-name-asian="Microsoft YaHei"/></style:style>)x",
     R"x(<text:p><text:span text:style-name="@F1">Arial 宋体</text:span></text:p>
<text:p><text:span text:style-name="@F2">Times 黑体</text:span></text:p>
<text:p><text:span text:style-name="@F3">Courier 楷体</text:span></text:p>
<text:p><text:span text:style-name="@F4">DejaVu 雅黑</text:span></text:p>)x"},

    {"sizes",
     R"x(<style:style style:name="@Z6" style:family="text"><style:text-properties fo:font-size="6pt" style:font-size-asian="6pt"/></style:style>
<style:style style:name="@Z8" style:family="text"><style:text-properties fo:font-size="8pt" style:font-size-asian="8pt"/></style:style>
<style:style style:name="@Z10" style:family="text"><style:text-properties fo:font-size="10.5pt" style:font-size-asian="10.5pt"/></style:style>
<style:style style:name="@Z16" style:family="text"><style:text-properties fo:font-size="16pt" style:font-size-asian="16pt"/></style:style>
<style:style style:name="@Z28" style:family="text"><style:text-properties fo:font-size="28pt" style:font-size-asian="28pt"/></style:style>
<style:style style:name="@Z48" style:family="text"><style:text-properties fo:font-size="48pt" style:font-size-asian="48pt"/></style:style>
<style:style style:name="@Z72" style:family="text"><style:text-properties fo:font-size="72pt" style:font-size-asian="72pt"/></style:style>)x",
     R"x(<text:p><text:span text:style-name="@Z6">6 六</text:span> <text:span text:style-name="@Z8">8 八</text:span> <text:span text:style-name="@Z10">10.5 五号</text:span> 12 十二 <text:span text:style-name="@Z16">16 十六</text:span></text:p>
<text:p><text:span text:style-name="@Z28">28 二八</text:span> <text:span text:style-name="@Z48">48 四八</text:span> <text:span text:style-name="@Z72">72 七二</text:span></text:p>)x"},

    {"colours",
     R"x(<style:style style:name="@R" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
<style:style style:name="@G" style:family="text"><style:text-properties fo:color="#008000" fo:background-color="#ffff00"/></style:style>
<style:style style:name="@Y" style:family="text"><style:text-properties fo:background-color="#00ffff"/></style:style>
<style:style style:name="@W" style:family="text"><style:text-properties fo:color="#ffffff" fo:background-color="#0000ff"/></style:style>)x",
     R"x(<text:p>Black <text:span text:style-name="@R">red 红色</text:span> <text:span text:style-name="@G">green on yellow 黄底绿字</text:span> <text:span text:style-name="@Y">cyan ground 青底</text:span> <text:span text:style-name="@W">white on blue 蓝底白字</text:span></text:p>)x"},

    {"alignment",
     R"x(<style:style style:name="@PL" style:family="paragraph"><style:paragraph-properties fo:text-align="start"/></style:style>
<style:style style:name="@PC" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
<style:style style:name="@PR" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
<style:style style:name="@PJ" style:family="paragraph"><style:paragraph-properties fo:text-align="justify"/></style:style>)x",
     R"x(<text:p text:style-name="@PL">Left 左对齐</text:p>
<text:p text:style-name="@PC">Centred 居中</text:p>
<text:p text:style-name="@PR">Right 右对齐</text:p>
<text:p text:style-name="@PJ">Justified text 两端对齐的文字</text:p>)x"},

    {"table-3x3",
     R"x(<style:style style:name="@B" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>)x",
     R"x(<text:p>Before table</text:p>
<table:table table:name="@Table"><table:table-column table:number-columns-repeated="3"/>
<table:table-row><table:table-cell><text:p><text:span text:style-name="@B">R1C1</text:span></text:p></table:table-cell><table:table-cell><text:p>R1C2</text:p></table:table-cell><table:table-cell><text:p>R1C3</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>R2C1</text:p></table:table-cell><table:table-cell><text:p>二行二列</text:p></table:table-cell><table:table-cell><text:p>R2C3</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>R3C1</text:p></table:table-cell><table:table-cell><text:p/></table:table-cell><table:table-cell><text:p>R3C3</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>After table</text:p>)x"},

    {"nested-table",
     "",
     R"x(<table:table table:name="@Outer"><table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell><text:p>Outer A</text:p></table:table-cell><table:table-cell><table:table table:name="@Inner"><table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell><text:p>in1</text:p></table:table-cell><table:table-cell><text:p>in2</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>in3</text:p></table:table-cell><table:table-cell><text:p>in4</text:p></table:table-cell></table:table-row>
</table:table></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>Outer C</text:p></table:table-cell><table:table-cell><text:p>Outer D</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>After nested</text:p>)x"},

    {"lists",
     "",
     R"x(<text:list text:style-name="Bullets"><text:list-item><text:p>First bullet</text:p></text:list-item><text:list-item><text:p>Second bullet</text:p><text:list><text:list-item><text:p>Nested bullet</text:p></text:list-item></text:list></text:list-item><text:list-item><text:p>项目符号</text:p></text:list-item></text:list>
<text:p>Between lists</text:p>
<text:list text:style-name="Numbers"><text:list-item><text:p>One</text:p></text:list-item><text:list-item><text:p>Two</text:p><text:list><text:list-item><text:p>Two a</text:p></text:list-item><text:list-item><text:p>Two b</text:p></text:list-item></text:list></text:list-item><text:list-item><text:p>第三</text:p></text:list-item></text:list>)x"},

    {"raised-lowered",
     R"x(<style:style style:name="@SP" style:family="text"><style:text-properties style:text-position="super 58%"/></style:style>
<style:style style:name="@SB" style:family="text"><style:text-properties style:text-position="sub 58%"/></style:style>
<style:style style:name="@UP" style:family="text"><style:text-properties style:text-position="33% 100%"/></style:style>
<style:style style:name="@DN" style:family="text"><style:text-properties style:text-position="-33% 100%"/></style:style>)x",
     R"x(<text:p>x<text:span text:style-name="@SP">2</text:span> H<text:span text:style-name="@SB">2</text:span>O a<text:span text:style-name="@UP">up</text:span> b<text:span text:style-name="@DN">down</text:span> 面积<text:span text:style-name="@SP">平方</text:span></text:p>)x"},

    {"beyond-bmp",
     R"x(<style:style style:name="@B" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>)x",
     R"x(<text:p>Smile 😀 and <text:span text:style-name="@B">𠀀𠀁</text:span> and 𝐀𝐁 end</text:p>)x"},

    {"right-to-left",
     R"x(<style:style style:name="@RTL" style:family="paragraph"><style:paragraph-properties fo:text-align="start" style:writing-mode="rl-tb"/></style:style>
<style:style style:name="@C" style:family="text"><style:text-properties style:font-size-complex="16pt" style:font-weight-complex="bold"/></style:style>)x",
     R"x(<text:p text:style-name="@RTL">שלום עולם</text:p>
<text:p text:style-name="@RTL"><text:span text:style-name="@C">مرحبا بالعالم</text:span></text:p>
<text:p>Left to right with שלום inside</text:p>)x"},

    {"headings",
     "",
     R"x(<text:h text:style-name="Heading_20_1" text:outline-level="1">第一章 Chapter</text:h>
<text:p>正文 body text.</text:p>
<text:h text:style-name="Heading_20_2" text:outline-level="2">第一节 Section</text:h>
<text:p>更多 more.</text:p>)x"},

    {"soft-hyphen",
     "",
     "<text:p>Elec\xC2\xADtro\xC2\xADmag\xC2\xADnetic and hy\xC2\xADphen</text:p>"},

    {"chinese-report",
     R"x(<style:style style:name="@B" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
<style:style style:name="@Tab" style:family="table"><style:table-properties style:width="2.7in" table:align="left"/></style:style>
<style:style style:name="@Col" style:family="table-column"><style:table-column-properties style:column-width="0.9in"/></style:style>)x",
     R"x(<text:h text:style-name="Heading_20_1" text:outline-level="1">销售报告</text:h>
<text:p>第一季度的销售情况如下。</text:p>
<table:table table:name="@Sales" table:style-name="@Tab"><table:table-column table:style-name="@Col" table:number-columns-repeated="3"/>
<table:table-row><table:table-cell><text:p><text:span text:style-name="@B">地区</text:span></text:p></table:table-cell><table:table-cell><text:p><text:span text:style-name="@B">一月</text:span></text:p></table:table-cell><table:table-cell><text:p><text:span text:style-name="@B">二月</text:span></text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>北京</text:p></table:table-cell><table:table-cell><text:p>120</text:p></table:table-cell><table:table-cell><text:p>135</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>上海</text:p></table:table-cell><table:table-cell><text:p>98</text:p></table:table-cell><table:table-cell><text:p>110</text:p></table:table-cell></table:table-row>
</table:table>
<text:h text:style-name="Heading_20_1" text:outline-level="1">总结</text:h>
<text:p>销售稳步增长。</text:p>)x"},

    {"shaded-table",
     R"x(<style:style style:name="@Navy" style:family="table-cell"><style:table-cell-properties fo:background-color="#000080"/></style:style>
<style:style style:name="@Sand" style:family="table-cell"><style:table-cell-properties fo:background-color="#ffcc99"/></style:style>
<style:style style:name="@PC" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
<style:style style:name="@PR" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
<style:style style:name="@W" style:family="text"><style:text-properties fo:color="#ffffff"/></style:style>)x",
     R"x(<table:table table:name="@Shaded"><table:table-column table:number-columns-repeated="3"/>
<table:table-row><table:table-cell table:style-name="@Navy"><text:p><text:span text:style-name="@W">White on navy</text:span></text:p></table:table-cell><table:table-cell table:style-name="@Navy"><text:p text:style-name="@PC"><text:span text:style-name="@W">中间</text:span></text:p></table:table-cell><table:table-cell table:style-name="@Navy"><text:p text:style-name="@PR"><text:span text:style-name="@W">Right</text:span></text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>Plain</text:p></table:table-cell><table:table-cell table:style-name="@Sand"><text:p text:style-name="@PR">120</text:p></table:table-cell><table:table-cell><text:p text:style-name="@PC">居中</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>After shading</text:p>)x"},

    // As Word makes a bullet list: the Symbol font's bullet, then Courier's "o".
    {"word-bullets",
     R"x(<text:list-style style:name="@WW">
<text:list-level-style-bullet text:level="1" text:bullet-char=""><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="0.5in" fo:text-indent="-0.25in" fo:margin-left="0.5in"/></style:list-level-properties><style:text-properties style:font-name="Symbol"/></text:list-level-style-bullet>
<text:list-level-style-bullet text:level="2" text:bullet-char="o"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1in" fo:text-indent="-0.25in" fo:margin-left="1in"/></style:list-level-properties><style:text-properties style:font-name="Courier New"/></text:list-level-style-bullet>
</text:list-style>)x",
     R"x(<text:list text:style-name="@WW"><text:list-item><text:p>Word bullet</text:p></text:list-item><text:list-item><text:p>第二项</text:p><text:list><text:list-item><text:p>Inner item</text:p></text:list-item></text:list></text:list-item></text:list>
<text:p>After the list</text:p>)x"},

    {"text-box",
     R"x(<style:style style:name="@fr" style:family="graphic"><style:graphic-properties/></style:style>)x",
     R"x(<text:p>Anchor <draw:frame draw:style-name="@fr" text:anchor-type="paragraph" svg:width="2in" svg:height="1in" svg:x="0in" svg:y="0in"><draw:text-box><text:p>Text in a box 框中文字</text:p></draw:text-box></draw:frame>of the box.</text:p>
<text:p>After the box</text:p>)x"},

    {"footnote",
     "",
     R"x(<text:p>A claim<text:note text:id="@n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Its source.</text:p></text:note-body></text:note> and another<text:note text:id="@n2" text:note-class="footnote"><text:note-citation>2</text:note-citation><text:note-body><text:p>第二个注释</text:p></text:note-body></text:note>.</text:p>
<text:p>Last paragraph</text:p>)x"},

    {"capitals",
     R"x(<style:style style:name="@AC" style:family="text"><style:text-properties fo:text-transform="uppercase"/></style:style>
<style:style style:name="@SC" style:family="text"><style:text-properties fo:font-variant="small-caps"/></style:style>)x",
     R"x(<text:p><text:span text:style-name="@AC">all capitals</text:span> and <text:span text:style-name="@SC">Small Capitals</text:span> end.</text:p>)x"},

    // A deletion and an insertion tracked, and a comment.
    {"tracked-changes",
     "",
     R"x(<text:tracked-changes text:track-changes="false">
<text:changed-region xml:id="@ct1" text:id="@ct1"><text:insertion><office:change-info><dc:creator>Author</dc:creator><dc:date>2026-01-05T10:00:00</dc:date></office:change-info></text:insertion></text:changed-region>
<text:changed-region xml:id="@ct2" text:id="@ct2"><text:deletion><office:change-info><dc:creator>Author</dc:creator><dc:date>2026-01-05T10:01:00</dc:date></office:change-info><text:p>removed </text:p></text:deletion></text:changed-region>
<text:changed-region xml:id="@ct3" text:id="@ct3"><text:deletion><office:change-info><dc:creator>Author</dc:creator><dc:date>2026-01-05T10:02:00</dc:date></office:change-info><text:p>删除的字</text:p></text:deletion></text:changed-region>
</text:tracked-changes>
<text:p>Kept <text:change-start text:change-id="@ct1"/>inserted <text:change-end text:change-id="@ct1"/>and <text:change text:change-id="@ct2"/>end.</text:p>
<text:p>保留<text:change text:change-id="@ct3"/>的文字<office:annotation><dc:creator>Author</dc:creator><dc:date>2026-01-05T10:03:00</dc:date><text:p>A comment</text:p></office:annotation> and more.</text:p>)x",
     true},

    // A field that shows the document's file name: the office program fills
    // it with the name of the file it reads.
    {"file-name-field",
     "",
     R"x(<text:p>This is <text:file-name text:display="name-and-extension">x</text:file-name>, kept.</text:p>)x"},

    // Tab stops with dots, a line and hyphens before them.
    {"tab-leaders",
     R"x(<style:style style:name="@PT" style:family="paragraph"><style:paragraph-properties><style:tab-stops><style:tab-stop style:position="2in" style:leader-style="dotted" style:leader-text="."/><style:tab-stop style:position="4in" style:leader-style="solid" style:leader-text="_"/><style:tab-stop style:position="5in" style:leader-style="dash" style:leader-text="-"/></style:tab-stops></style:paragraph-properties></style:style>)x",
     R"x(<text:p text:style-name="@PT">Chapter<text:tab/>12<text:tab/>Sign<text:tab/>Total 合计</text:p>
<text:p>After the leaders</text:p>)x"},

    {"cell-alignment",
     R"x(<style:style style:name="@PL" style:family="paragraph"><style:paragraph-properties fo:text-align="start"/></style:style>
<style:style style:name="@PC" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
<style:style style:name="@PR" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>)x",
     R"x(<table:table table:name="@Cells"><table:table-column table:number-columns-repeated="3"/>
<table:table-row><table:table-cell><text:p text:style-name="@PL">Left</text:p></table:table-cell><table:table-cell><text:p text:style-name="@PC">Centre 中</text:p></table:table-cell><table:table-cell><text:p text:style-name="@PR">Right 右</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p text:style-name="@PR">12.50</text:p></table:table-cell><table:table-cell><text:p text:style-name="@PL">left</text:p></table:table-cell><table:table-cell><text:p text:style-name="@PC">centre</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>After the cells</text:p>)x"},

    {"centred-header",
     R"x(<style:style style:name="@PC" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
<style:style style:name="@B" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>)x",
     R"x(<table:table table:name="@Head"><table:table-column table:number-columns-repeated="3"/>
<table:table-header-rows><table:table-row><table:table-cell><text:p text:style-name="@PC"><text:span text:style-name="@B">Name</text:span></text:p></table:table-cell><table:table-cell><text:p text:style-name="@PC"><text:span text:style-name="@B">数量</text:span></text:p></table:table-cell><table:table-cell><text:p text:style-name="@PC"><text:span text:style-name="@B">Price</text:span></text:p></table:table-cell></table:table-row></table:table-header-rows>
<table:table-row><table:table-cell><text:p>Apples</text:p></table:table-cell><table:table-cell><text:p>3</text:p></table:table-cell><table:table-cell><text:p>1.20</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>After the header</text:p>)x"},
};
// clang-format on

QByteArray flatOdt(const QList<const FlatPart*>& parts)
{
    // Styles and body are gathered separately because ODT needs all automatic styles in one
    // element ahead of all body content. The parts keep their list order in both.
    QByteArray styles, body;
    // An empty styles string still adds a newline, which only produces a blank line in the XML.
    for (const FlatPart* p : parts) {
        // One prefix per document, so that documents can stand together.
        const QByteArray prefix = parts.size() > 1 ? QByteArray(p->name).replace('-', '_') + '_' : QByteArray();
        // With several parts, "latin-attributes" gets the prefix "latin_attributes_", so "@B"
        // becomes "latin_attributes_B". With a single part the prefix is empty and "@B" becomes
        // "B".
        styles += QByteArray(p->styles).replace('@', prefix) + '\n';
        // The same prefix is applied to the body, so that span, table and note references still
        // match the renamed styles and ids.
        body += QByteArray(p->body).replace('@', prefix) + '\n';
    }
    // Closes what kHead opened: the automatic styles, then office:body and office:text around the
    // body, then the office:document root.
    return QByteArray(kHead) + "<office:automatic-styles>\n" + styles + "</office:automatic-styles>\n"
         + "<office:body><office:text>\n" + body + "</office:text></office:body></office:document>\n";
}

// The rich edit's own form: GB2312 bytes under a font of charset 134, and
// \uN escapes with their fallbacks.
const char* kOwnRichEdit =
    "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fprq2\\fcharset134 "
    "\\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil\\fcharset0 Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green255\\blue0;\\red255\\green0\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard\\sl-240\\slmult0\\cf1\\lang2052\\f0\\fs20 \\'d6\\'d0\\'ce\\'c4{\\b \\'b4\\'d6\\'cc\\'e5}"
    "\\cf2\\f1\\fs28 Latin \\u20013?\\u25991?\\par\r\n"
    "\\pard\\qc\\cf1\\f0\\fs40 \\'be\\'d3\\'d6\\'d0\\par\r\n}\r\n";

// As a word processor writes Chinese: the associated-character controls, a
// style sheet whose normal style holds the East Asian face, two-byte fallbacks.
const char* kWordStyle =
    "{\\rtf1\\ansi\\ansicpg936\\uc2\\deff0\\stshfdbch13\\stshfloch0\\stshfhich0\\deflangfe2052"
    "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f13\\fnil\\fcharset134 SimSun;}"
    "{\\f37\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
    "{\\stylesheet{\\ql \\rtlch\\fcs1 \\af0\\afs24 \\ltrch\\fcs0 \\fs21\\loch\\f0\\hich\\af0\\dbch\\af13\\snext0 Normal;}"
    "{\\s1\\ql \\rtlch\\fcs1 \\ab\\af0\\afs44 \\ltrch\\fcs0 \\b\\fs44\\loch\\f0\\hich\\af0\\dbch\\af13\\sbasedon0\\snext0 heading 1;}}\r\n"
    "\\pard\\plain \\ltrpar\\s1\\ql\\rtlch\\fcs1 \\ab\\af0\\afs44 \\ltrch\\fcs0 \\b\\fs44\\loch\\af0\\hich\\af0\\dbch\\af13 "
    "{\\rtlch\\fcs1 \\ab\\af0\\afs44 \\ltrch\\fcs0 \\b\\fs44\\loch\\af0\\hich\\af0\\dbch\\af13 "
    "\\u31532\\'b5\\'da\\u19968\\'d2\\'bb\\u31456\\'d5\\'c2 Chapter}\\par\r\n"
    "\\pard\\plain \\ltrpar\\ql \\rtlch\\fcs1 \\af0\\afs24 \\ltrch\\fcs0 \\fs21\\loch\\af0\\hich\\af0\\dbch\\af13 "
    "{\\rtlch\\fcs1 \\af37\\afs24 \\ltrch\\fcs0 \\f37\\fs21\\loch\\af37\\hich\\af37\\dbch\\af13 "
    "\\u27491\\'d5\\'fd\\u25991\\'ce\\'c4 text}\\par\r\n}\r\n";

// Hebrew and Vietnamese as a word processor writes them: bytes of their
// code pages under fonts of their charsets.
const char* kHebrew =
    "{\\rtf1\\ansi\\ansicpg1255\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset177 Arial;}}\r\n"
    "\\pard\\plain\\rtlpar\\qr\\rtlch\\f0\\fs24 \\'f9\\'ec\\'e5\\'ed \\'f2\\'e5\\'ec\\'ed {\\rtlch\\ab \\'e9\\'f9\\'f8\\'e0\\'ec}\\par\r\n"
    "\\'e1\\'e5\\'f7\\'f8 \\'e8\\'e5\\'e1\\par\r\n}\r\n";
// Uses code page 1258 with a font of charset 163. The italic group switches formatting in the
// middle of a paragraph, so the bytes are decoded both inside and outside a nested group.
const char* kVietnamese =
    "{\\rtf1\\ansi\\ansicpg1258\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset163 Arial;}}\r\n"
    "\\pard\\plain\\f0\\fs24 Ti\\'ea\\'ecng Vi\\'ea\\'f2t {\\i c\\'f3 d\\'e2\\'ecu}\\par\r\n"
    "Xin ch\\'e0o th\\'ea\\'ec gi\\'f5\\'eci\\par\r\n}\r\n";

// Tracked changes as a word processor writes them, with a comment.
const char* kTrackedRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}"
    "{\\*\\revtbl{Unknown;}{Author;}}\r\n"
    "\\pard\\plain\\f0\\fs24 Kept {\\revised\\revauth1\\revdttm1 inserted }and "
    "{\\deleted\\revauthdel1\\revdttmdel1 removed }end.\\par\r\n"
    "Second{\\deleted\\revauthdel1  gone} line{\\*\\atnid A}{\\*\\atnauthor Author}\\chatn"
    "{\\*\\annotation{\\*\\atndate 0}\\pard\\plain\\f0 A comment\\par} ends.\\par\r\n}\r\n";

// Latin bytes under an ANSI face in a Cyrillic document, and Cyrillic ones
// under a Cyrillic face.
const char* kCharset0Under1251 =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fswiss\\fcharset204 Times New Roman;}}\r\n"
    "\\pard\\plain\\f0\\fs24 caf\\'e9 na\\'efve Gr\\'fc\\'dfe\\par\r\n"
    "\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par\r\n}\r\n";

// A character written for readers of bytes and, in \ud, of Unicode.
const char* kUprUd =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "\\pard\\plain\\f0\\fs24 A{\\upr{?}{\\*\\ud{\\u54620 ?}}}B and "
    "{\\upr{\\'3f\\'3f}{\\*\\ud{\\u20013 ?\\u25991 ?}}} end\\par\r\n}\r\n";

// A face name written for readers of bytes and, in \ud, of Unicode, as a
// word processor writes Japanese names; the office program reads the same
// name written plainly.
const char* kUprFace =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fnil\\fcharset128 {\\upr{\\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e}"
    "{\\*\\ud{\\uc1\\u-211 ?\\u-205 ? \\u12468 ?\\u12471 ?\\u12483 ?\\u12463 ?}}};}}\r\n"
    "\\pard\\plain\\f1\\fs24 Face by upr\\par\r\n}\r\n";
const char* kUprFacePlain =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}\r\n"
    "\\pard\\plain\\f1\\fs24 Face by upr\\par\r\n}\r\n";

// A tracked deletion and hidden text that take their paragraph marks with
// them; the office program reads what its author last saw.
const char* kMarkLeftOut =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
    "{\\*\\revtbl{Unknown;}{Author;}}\r\n"
    "\\pard\\plain\\f0\\fs24 Kept, {\\deleted\\revauthdel1 gone.\\par Gone too, }kept end.\\par\r\n"
    "Before.\\par{\\v Hidden paragraph.\\par}Visible after.\\par\r\n}\r\n";
// kMarkLeftOut with the deleted run and the hidden paragraph already removed, paragraph marks
// included. It is passed as the sixth value of the "marks-left-out" entry.
const char* kMarkLeftOutShown =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "\\pard\\plain\\f0\\fs24 Kept, kept end.\\par\r\n"
    "Before.\\par Visible after.\\par\r\n}\r\n";

// Picture bullets as a word processor writes them: each level has a picture
// and a text bullet, the label holds the picture. One level, then three.
QByteArray pictureBullets(bool nested)
{
    // A 1 x 1 PNG.
    const QByteArray png = "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
                           "9c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082";
    // One picture group, reused for the level's \listpicture and for every label's \listtext, so
    // each label carries the same image as the list table. The PNG goes in as hex text, which
    // \pict reads as hex digits.
    const QByteArray pict = "{\\pict\\pngblip\\picw1\\pich1 " + png + "}";
    // The list table always holds three levels, even when nested is false. Each level's
    // \levelpicture0 points at the single \listpicture, and override \ls1 maps to \listid9, which
    // is what the paragraphs' \ls1 refers to.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                     "{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset2 Wingdings;}}\r\n"
                     "{\\*\\listtable{\\list\\listtemplateid7"
                     "{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1\\levelpicture0"
                     "{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}"
                     "{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1\\levelpicture0"
                     "{\\leveltext\\'01\\u9702 ?;}{\\levelnumbers;}\\fi-360\\li1440}"
                     "{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1\\levelpicture0"
                     "{\\leveltext\\'01\\u-3929 ?;}{\\levelnumbers;}\\f2\\fi-360\\li2160}"
                     "{\\*\\listpicture" + pict + "}\\listid9}}\r\n"
                     "{\\*\\listoverridetable{\\listoverride\\listid9\\listoverridecount0\\ls1}}\r\n";
    // Writes one list paragraph at the given level. The indent is 720 twips times (level + 1):
    // level 0 gets \li720 and level 2 gets \li2160, which matches each level's \li in the list
    // table. \fi-360 hangs the label.
    const auto item = [&](int level, const char* text) {
        // The \listtext group holds the label as the writer drew it, here the picture followed by
        // a tab. \ls1 and \ilvl then tie the paragraph to the list table.
        return "\\pard\\plain\\f0\\fs24\\fi-360\\li" + QByteArray::number(720 * (level + 1)) + "{\\listtext\\pard\\plain "
             + pict + "\\tab}\\ls1\\ilvl" + QByteArray::number(level) + " " + text + "\\par\r\n";
    };
    // The first and last items are always at level 0, so the flat case has two items and the
    // nested case has five.
    rtf += item(0, "First picture bullet");
    // The nested case goes down to levels 1 and 2 and back up to 1, which tests both entering and
    // leaving deeper levels before returning to level 0.
    if (nested) {
        rtf += item(1, "Second level");
        rtf += item(2, "Third level");
        rtf += item(1, "Second again");
    }
    // The last item brings the list back to level 0 from whatever level came before it.
    rtf += item(0, "Last picture bullet");
    // A plain paragraph after the list, with no \ls, shows whether list formatting carries past
    // the last item.
    return rtf + "\\pard\\plain\\f0\\fs24 After the list\\par\r\n}\r\n";
}

// Lists as other writers and hand-made RTF give them: the list table and
// each paragraph's \ls and \ilvl, but no \listtext to copy the label from.
const char* kListsWithoutLabels =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\*\\listtable{\\list\\listtemplateid1"
    "{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
    "\\fi-360\\li720}"
    "{\\listlevel\\levelnfc4\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}"
    "\\fi-360\\li1440}\\listid100}\r\n"
    "{\\list\\listtemplateid2{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1"
    "{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}\\listid200}\r\n"
    "{\\list\\listtemplateid3{\\listlevel\\levelnfc2\\leveljc0\\levelfollow0\\levelstartat1"
    "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid300}}\r\n"
    "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid200\\listoverridecount0\\ls2}{\\listoverride\\listid300\\listoverridecount0\\ls3}}\r\n"
    "\\pard\\plain\\f0\\fs24\\fi-360\\li720\\ls1\\ilvl0 First item\\par\r\n"
    "\\pard\\plain\\f0\\fs24\\fi-360\\li720\\ls1\\ilvl0 Second item\\par\r\n"
    "\\pard\\plain\\f0\\fs24\\fi-360\\li1440\\ls1\\ilvl1 Nested a\\par\r\n"
    "\\pard\\plain\\f0\\fs24\\fi-360\\li1440\\ls1\\ilvl1 Nested b\\par\r\n"
    "\\pard\\plain\\f0\\fs24\\fi-360\\li720\\ls1\\ilvl0 Third item\\par\r\n"
    "\\pard\\plain\\f0\\fs24\\fi-360\\li720\\ls2\\ilvl0 A bullet\\par\r\n"
    "\\pard\\plain\\f0\\fs24\\fi-360\\li720\\ls3\\ilvl0 Roman one\\par\r\n"
    "\\pard\\plain\\f0\\fs24\\fi-360\\li720\\ls3\\ilvl0 Roman two\\par\r\n"
    "\\pard\\plain\\f0\\fs24 After the lists\\par\r\n}\r\n";

// A picture bullet as a word processor writes it for older readers: the
// shape's picture, and the same bullet as text beside it.
QByteArray shapePictureBullets()
{
    // The same PNG as in pictureBullets, written out again here as hex text for \pict.
    const QByteArray png = "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
                           "9c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082";
    // A one-level list whose level names picture 0 in \listpicture under \listid9, with override
    // \ls1.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                     "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
                     "{\\*\\listtable{\\list\\listtemplateid7"
                     "{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1\\levelpicture0"
                     "{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}"
                     "{\\*\\listpicture{\\pict\\pngblip\\picw1\\pich1 " + png + "}}\\listid9}}\r\n"
                     "{\\*\\listoverridetable{\\listoverride\\listid9\\listoverridecount0\\ls1}}\r\n";
    // Each label holds the picture in the starred \shppict destination and a byte in the Symbol
    // face (f1) in \nonshppict. A reader that skips the starred group is left with the text
    // bullet.
    for (const char* text : {"First shape bullet", "Second shape bullet"})
        rtf += "\\pard\\plain\\f0\\fs24\\fi-360\\li720{\\listtext\\pard\\plain {\\*\\shppict{\\pict\\pngblip\\picw1\\pich1 "
               + png + "}}{\\nonshppict{\\f1 \\'b7}}\\tab}\\ls1\\ilvl0 " + text + "\\par\r\n";
    // The closing plain paragraph sits outside the list, as in pictureBullets.
    return rtf + "\\pard\\plain\\f0\\fs24 After the list\\par\r\n}\r\n";
}

// A shaded cell inside a nested table, as a word processor writes one: the
// nested row's cells first, its properties after them.
const char* kNestedShading =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
    "{\\colortbl;\\red255\\green204\\blue153;\\red153\\green255\\blue204;}\r\n"
    "\\trowd\\trgaph108\\clcbpat1\\cellx3000\\cellx6000\r\n"
    "\\pard\\plain\\intbl\\itap1\\f0\\fs24 Outer A\\cell\r\n"
    "\\pard\\plain\\intbl\\itap2\\f0\\fs24 in1\\nestcell\r\n"
    "\\pard\\plain\\intbl\\itap2\\f0\\fs24 in2\\nestcell\r\n"
    "{\\*\\nesttableprops\\trowd\\trgaph108\\clcbpat2\\cellx1500\\cellx3000\\nestrow}{\\nonesttables\\par}\r\n"
    "\\pard\\plain\\intbl\\itap1\\f0\\fs24\\cell\r\n"
    "\\trowd\\trgaph108\\clcbpat1\\cellx3000\\cellx6000\\row\r\n"
    "\\trowd\\trgaph108\\cellx3000\\clcbpat1\\cellx6000\r\n"
    "\\pard\\plain\\intbl\\f0\\fs24 Outer C\\cell Outer D\\cell\r\n"
    "\\trowd\\trgaph108\\cellx3000\\clcbpat1\\cellx6000\\row\r\n"
    "\\pard\\plain\\f0\\fs24 After nested shading\\par\r\n}\r\n";

// Page and section breaks inside a paragraph and after one.
const char* kBreaksInText =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "\\pard\\plain\\f0\\fs24 Before a page break.\\page After the page break.\\par\r\n"
    "Before a section.\\sect\\sectd\\pard\\plain\\f0\\fs24 After the section.\\par\r\n"
    "\\sect\\sectd\\pard\\plain\\f0\\fs24 A new section after a paragraph.\\par\r\n"
    "Last.\\par\r\n}\r\n";

// Footnotes in arabic digits and endnotes in lower-case roman, each
// counting on its own.
const char* kRomanEndnotes =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
    "{\\stylesheet{\\s0 Normal;}{\\s24\\sbasedon0\\snext24\\li340\\fi-340\\fs20 Footnote;}"
    "{\\s25\\sbasedon0\\snext25\\li340\\fi-340\\fs20 Endnote;}}\\fet2\\ftnnar\\aftnnrlc\r\n"
    "\\pard\\plain\\f0\\fs24 Foot{{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain\\s24\\li340\\fi-340\\f0\\fs20"
    "{\\tab A footnote.}}}} and end{{\\super \\chftn{\\*\\footnote\\ftnalt \\chftn\\pard\\plain\\s25\\li340\\fi-340"
    "\\f0\\fs20{\\tab An endnote.}}}} and again{{\\super \\chftn{\\*\\footnote\\ftnalt \\chftn\\pard\\plain\\s25"
    "\\li340\\fi-340\\f0\\fs20{\\tab Second endnote.}}}} and a second foot{{\\super \\chftn{\\*\\footnote \\chftn"
    "\\pard\\plain\\s24\\li340\\fi-340\\f0\\fs20{\\tab Footnote two.}}}} done.\\par\r\n}\r\n";

// GB18030's four-byte characters under a Chinese face: 㐀 䶵 😀, then 中文.
const char* kGb18030 =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n"
    "\\pard\\plain\\f0\\fs24 \\'81\\'39\\'ee\\'39 \\'82\\'35\\'87\\'38 \\'94\\'39\\'fc\\'36 "
    "\\'d6\\'d0\\'ce\\'c4\\par\r\n}\r\n";

// A text as editors save "Unicode" text: UTF-16 with its byte-order mark,
// or without one.
QByteArray utf16Text(bool bigEndian, bool marked = true)
{
    // Three CRLF-ended lines plus "end" with no final line break. They mix accented Latin,
    // Chinese, Hebrew and one character beyond the BMP, which QString holds as a surrogate pair.
    const QString text = QString::fromUtf16(u"Grüße aus Köln\r\n中文的一行\r\nשלום עולם 😀\r\nend");
    // The mark is FE FF for big-endian and FF FE for little-endian. With marked false no mark is
    // written, and a reader must guess the byte order from the content alone.
    QByteArray out = !marked ? QByteArray() : bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    // The loop goes over UTF-16 code units, not code points. A surrogate pair therefore comes out
    // as two units, four bytes in all, which is still valid UTF-16.
    for (QChar c : text) {
        // Splits each unit into bytes. For 'ü' (U+00FC), hi is 0x00 and lo is 0xFC, so
        // little-endian writes FC 00 and big-endian writes 00 FC.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    // The result has an even length, plus the two-byte mark when marked is true.
    return out;
}

} // namespace

// Returns every named corpus case in a fixed order. First come the ODT fragments one per document,
// then the RTF strings and UTF-16 texts, and last the two "-doc" cases. The second value is flat
// ODT, the third RTF and the fourth UTF-16 bytes; the fifth is true only for the "-doc" cases, and
// the sixth holds a second RTF where one is given.
QList<CorpusDocument> documentCorpus()
{
    // Each entry is brace-initialised. Values left out take their defaults, so an RTF-only case
    // has an empty ODT value.
    QList<CorpusDocument> out;
    // "tracked-changes" appears here as an ODT case and again at the end as "tracked-changes-doc".
    // "file-name-field" appears only at the end.
    for (const FlatPart& p : kParts)
        if (QByteArray(p.name) != "file-name-field") // read as a .doc below
            out.append({QString::fromLatin1(p.name), flatOdt({&p}), {}});
    // RTF cases from here on leave the ODT value empty and pass their bytes as the third value.
    out.append({QStringLiteral("own-rich-edit"), {}, QByteArray(kOwnRichEdit)});
    out.append({QStringLiteral("word-processor"), {}, QByteArray(kWordStyle)});
    out.append({QStringLiteral("hebrew-1255"), {}, QByteArray(kHebrew)});
    out.append({QStringLiteral("vietnamese-1258"), {}, QByteArray(kVietnamese)});
    // UTF-16 cases leave both ODT and RTF empty and pass the raw bytes as the fourth value.
    out.append({QStringLiteral("utf16-le"), {}, {}, utf16Text(false)});
    out.append({QStringLiteral("utf16-be"), {}, {}, utf16Text(true)});
    out.append({QStringLiteral("tracked-rtf"), {}, QByteArray(kTrackedRtf)});
    out.append({QStringLiteral("charset0-under-1251"), {}, QByteArray(kCharset0Under1251)});
    out.append({QStringLiteral("upr-ud"), {}, QByteArray(kUprUd)});
    out.append({QStringLiteral("gb18030-four-byte"), {}, QByteArray(kGb18030)});
    out.append({QStringLiteral("utf16-le-unmarked"), {}, {}, utf16Text(false, false)});
    out.append({QStringLiteral("utf16-be-unmarked"), {}, {}, utf16Text(true, false)});
    // The fifth value is false and the sixth carries kUprFacePlain, the same face name written
    // only in byte form.
    out.append({QStringLiteral("upr-face"), {}, QByteArray(kUprFace), {}, false, QByteArray(kUprFacePlain)});
    // Pairs kMarkLeftOut with kMarkLeftOutShown, the text with the deleted and hidden parts
    // already gone.
    out.append({QStringLiteral("marks-left-out"), {}, QByteArray(kMarkLeftOut), {}, false, QByteArray(kMarkLeftOutShown)});
    // pictureBullets builds its bytes at each call, so every call to documentCorpus builds them
    // anew.
    out.append({QStringLiteral("picture-bullet"), {}, pictureBullets(false)});
    out.append({QStringLiteral("nested-picture-list"), {}, pictureBullets(true)});
    out.append({QStringLiteral("lists-without-labels"), {}, QByteArray(kListsWithoutLabels)});
    out.append({QStringLiteral("shape-picture-bullet"), {}, shapePictureBullets()});
    out.append({QStringLiteral("breaks-in-text"), {}, QByteArray(kBreaksInText)});
    out.append({QStringLiteral("roman-endnotes"), {}, QByteArray(kRomanEndnotes)});
    out.append({QStringLiteral("nested-shading"), {}, QByteArray(kNestedShading)});

    // A second pass picks out the two cases that get a "-doc" suffix and true as the fifth value.
    // Their ODT is built exactly as in the first pass.
    for (const FlatPart& p : kParts)
        if (QByteArray(p.name) == "tracked-changes" || QByteArray(p.name) == "file-name-field")
            out.append({QString::fromLatin1(p.name) + QStringLiteral("-doc"), flatOdt({&p}), {}, {}, true});
    // The list is returned by value and is rebuilt from the constant tables on each call.
    return out;
}

// Puts every fragment not marked alone (of the shown parts, only "tracked-changes") into one ODT
// document. Since more than one part is passed, each one's '@' names take a prefix from its own
// name, such as "nested_table_Outer" for "nested-table".
QByteArray combinedFlatOdt()
{
    // Pointers into kParts are safe to keep because the array is a static constant; flatOdt uses
    // them before returning.
    QList<const FlatPart*> parts;
    for (const FlatPart& p : kParts)
        if (!p.alone)
            parts.append(&p);
    // If only one part were left, flatOdt would use no prefix at all, because its prefixing
    // depends on there being more than one part.
    return flatOdt(parts);
}

// Builds the "chinese-report" fragment alone, so its names are unprefixed, for example "Sales" and
// "Tab".
QByteArray chineseReport()
{
    // A linear search by exact name; the first match is returned.
    for (const FlatPart& p : kParts)
        if (QByteArray(p.name) == "chinese-report")
            return flatOdt({&p});
    // If no part has that name, the result is an empty QByteArray, not a document.
    return {};
}

namespace {

// One known cause of a difference between our rendering and the office program's. A row applies
// when the document and the attribute match and applies returns true for the difference.
struct Expected {
    const char* document; // nullptr: any
    // Compared exactly against ShownDifference::attribute, for example "face", "size", "text" or
    // "tab leaders".
    const char* attribute;
    // A test of the two values in the difference. The rows use captureless lambdas, which convert
    // to this function pointer.
    bool (*applies)(const ShownDifference&);
    // The explanation that expectedDifference returns when the row matches.
    const char* reason;
};

// Rows are checked in order and the first match wins. The two "face" rows can both match one
// difference, so the "own-rich-edit" row, which comes first, takes precedence over the general
// empty-versus-"0" row.
const Expected kExpected[] = {
    {"own-rich-edit", "face", [](const ShownDifference& d) { return QChar::script(d.ch) == QChar::Script_Han; },
     "East Asian characters of a run without \\dbch: the rich edit draws them in the run's font (its charset 134 "
     "holds them); the office program gives them its own default East Asian face"},
    {"imported", "colour",
     [](const ShownDifference& d) { return d.officeAutomatic && d.ours == QColor(255, 0, 0).name(); },
     "the rich-text panel gives imported text of the automatic colour an explicit red, so that it shows on "
     "the LEDs' black"},
    {nullptr, "size",
     [](const ShownDifference& d) {
         // Both values are parsed as doubles; a string that is not a number gives 0. Two
         // non-numeric values therefore differ by 0, but office*2 is then whole, so the row does
         // not apply.
         const double office = d.office.toDouble(), ours = d.ours.toDouble();
         // Three conditions must hold: the values lie within a quarter point of each other, the
         // office size is not on a half point, and ours is. For an office size of 9.6 and ours of
         // 9.5, the gap is 0.1, 19.2 is off by 0.2, and 19.0 is whole, so the row applies. An
         // office size of 10 never matches.
         return std::abs(ours - office) < 0.25 && std::abs(office * 2 - std::round(office * 2)) > 0.01
             && std::abs(ours * 2 - std::round(ours * 2)) < 0.01;
     },
     "small capitals are capitals of four fifths the size; RTF sizes go by half points, so we keep the "
     "nearest half point"},
    {"upr-ud", "text", [](const ShownDifference& d) { return QString(d.office).remove(u'?') == d.ours; },
     "the office program shows \\upr's form for readers of bytes as well as its \\ud form; a reader of Unicode "
     "shows the latter alone"},
    {"gb18030-four-byte", "text",
     [](const ShownDifference& d) {
         // What GBK holds reads the same; the rest shows as replacement marks there.
         QString gbk;
         // The loop steps through ours by character, not by code unit, and keeps each one that
         // code page 936 can encode.
         for (qsizetype i = 0; i < d.ours.size(); ++i) {
             // A high surrogate and the unit after it are tested as one character. At the end of
             // the string, mid returns just the one unit that is left.
             const qsizetype n = d.ours[i].isHighSurrogate() ? 2 : 1;
             // Only the success flag of encodeCodePage is used; the encoded bytes are thrown away.
             QByteArray bytes;
             // A character goes into gbk only when platform::encodeCodePage reports success for it
             // with code page 936.
             if (platform::encodeCodePage(d.ours.mid(i, n), 936, &bytes))
                 gbk += d.ours.mid(i, n);
             // Together with the loop's ++i, this moves past the low surrogate of a pair, so i
             // advances by 2 for a pair and by 1 otherwise.
             i += n - 1;
         }
         return d.office.contains(QChar(0xFFFD)) && QString(d.office).remove(QChar(0xFFFD)) == gbk;
     },
     "the office program reads code page 936 as GBK, whose four-byte characters it cannot read; we read 936 as "
     "GB18030, its superset"},
    {nullptr, "tab leaders",
     [](const ShownDifference& d) {
         // The comparison goes position by position, so the two texts must have the same length;
         // any change in length means the row does not apply.
         if (d.ours.size() != d.office.size())
             return false;
         // The only difference allowed is our '_' where the office program has '-'. "a__b" against
         // "a--b" matches, but "a--b" against "a__b" does not, because the test works in one
         // direction only.
         for (qsizetype i = 0; i < d.ours.size(); ++i)
             if (d.ours[i] != d.office[i] && !(d.ours[i] == u'_' && d.office[i] == u'-'))
                 return false;
         // Two identical texts also pass. This makes no difference in practice, since a difference
         // is only reported when the values differ.
         return true;
     },
     "the office program writes a leader of hyphens into RTF as a thick line (\\tlth), which it reads back as a "
     "line; read from its own file it shows the hyphens"},
    {nullptr, "face", [](const ShownDifference& d) { return d.ours.isEmpty() && d.office == u"0"; },
     "the office program's RTF gives its normal style an East Asian face that its font table lacks: it reads "
     "that face as \"0\", we keep no face"},
};

} // namespace

// Returns the reason of the first kExpected row that matches the document, the attribute and the
// row's predicate, or nullptr when no row does. Document names are compared whole, so the "upr-ud"
// row never applies to "upr-face". A row with a null document applies to every document.
const char* expectedDifference(const QString& document, const ShownDifference& d)
{
    // The document check comes first and the predicate last, so a row's lambda runs only for its
    // own document and attribute.
    for (const Expected& e : kExpected)
        if ((!e.document || document == QLatin1String(e.document)) && d.attribute == QLatin1String(e.attribute)
            && e.applies(d))
            return e.reason;
    // nullptr means the difference has no known cause and should be treated as real.
    return nullptr;
}

// Searches PATH for "soffice". QStandardPaths::findExecutable returns an empty string when nothing
// is found, and a caller can check that before running any conversion.
QString officeProgram() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

// Converts all files in one headless run of the office program. It returns true only when the
// process ended within 90 seconds and, for each input, a file named after its completeBaseName
// with the format's extension exists in outDir. The exit code is not read. If a log is given, it
// receives the program's combined output.
bool convertWithOffice(const QString& work, const QStringList& files, const QString& format, const QString& outDir,
                       QString* log)
{
    // The QProcess lives on the stack, so it is finished or killed before the function returns.
    QProcess p;
    // Merging the channels lets one readAll collect stdout and stderr, interleaved as the program
    // wrote them.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The user installation goes in "office-profile" under work, passed as a file URL because
    // -env:UserInstallation takes a URL rather than a path.
    const QString profile = QUrl::fromLocalFile(QDir(work).filePath(QStringLiteral("office-profile"))).toString();
    // The options come first and the input files after them, so every file is converted by this
    // one process.
    p.start(officeProgram(), QStringList{QStringLiteral("-env:UserInstallation=") + profile,
                                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                         QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir}
                                 + files);
    // Waits at most 90000 ms. waitForFinished also returns false if the process could not start,
    // for example when officeProgram returned an empty path.
    const bool ended = p.waitForFinished(90000);
    // After a timeout or a failed start, the process is killed and the function then returns
    // false.
    if (!ended) {
        // Stops the process after the 90-second wait so that it does not keep running.
        p.kill();
        // Waits up to 5 seconds for the killed process to end before its output is read.
        p.waitForFinished(5000);
    }
    // The output is read even after a timeout, so the log keeps whatever the program wrote before
    // it stopped.
    if (log)
        *log = QString::fromLocal8Bit(p.readAll());
    // A run that did not finish is reported as failed even if some output files were written.
    if (!ended)
        return false;
    // Takes only the part before the first ':', so a format such as "rtf:X" looks for files ending
    // in ".rtf". A format with no colon is used whole.
    const QString ext = format.section(u':', 0, 0);
    // completeBaseName removes only the last suffix: "a.b.fodt" is expected as "a.b.rtf". Only the
    // file's existence is checked, not its contents.
    for (const QString& f : files)
        if (!QFileInfo::exists(QDir(outDir).filePath(QFileInfo(f).completeBaseName() + u'.' + ext)))
            return false;
    // Every expected output file exists and the process ended within the time limit.
    return true;
}

} // namespace support
