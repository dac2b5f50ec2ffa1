// The picture library dialog and its image viewer.
#include "app/editor/BrowserDlg.h"
#include "support/HostilePaths.h"
#include "support/Widgets.h"
#include "MediaTestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using editor::CBrowserDlg;
using editor::CImageViewer;

namespace {

// An animated GIF of 1 x 1 frames with the given delays (1/100 s).
QByteArray animatedGif(std::initializer_list<int> delays)
{
    QByteArray g("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    g += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    g += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int d : delays) {
        g += QByteArray("\x21\xf9\x04\x04", 4);
        // The delay is written low byte first, then high byte, so 5 gives 0x05, 0x00 and 300 would
        // give 0x2C, 0x01; only delays from 0 to 65535 fit in the two bytes.
        g += char(d & 0xff);
        g += char(d >> 8);
        g += QByteArray("\x00\x00", 2);
        g += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        g += QByteArray("\x02\x02\x44\x01\x00", 5);
    }
    g += ';';
    return g;
}

// ASSERT_TRUE here returns only from this helper, not from the calling test, so a file that fails
// to open records a fatal failure, skips the write and lets the caller carry on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The file is always written as PNG, whatever suffix the path has, filled with one solid colour so
// tests can check single pixels of its thumbnail and preview.
void writePicture(const QString& path, QColor colour, QSize size = QSize(40, 20))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(path, "PNG"));
}

// root/animals/cats/{b.png, a.gif, .secret.png}, root/animals/dogs,
// root/.hidden/x, root/plants.
struct Library {
    // QTemporaryDir removes the whole tree when the Library is destroyed, so each test starts from
    // a fresh, private folder.
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    // The folders are made before any file is written, since mkpath creates the missing parents;
    // a.gif gets three frames with delays 5, 0 and 7, which the viewer test reads back as 50 ms,
    // the short delay and 70 ms.
    Library()
    {
        QDir d(dir.path());
        for (const char* p : {"animals/cats", "animals/dogs", ".hidden/x", "plants"})
            d.mkpath(QString::fromLatin1(p));
        writePicture(dir.filePath(QStringLiteral("animals/cats/b.png")), Qt::red);
        writeFile(dir.filePath(QStringLiteral("animals/cats/a.gif")), animatedGif({5, 0, 7}));
        writePicture(dir.filePath(QStringLiteral("animals/cats/.secret.png")), Qt::blue);
    }
};

// Collects the item texts in list order, so a whole list can be compared with one QStringList.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

TEST(BrowserDlg, ShowsVisibleFoldersAndPicturesOfTheDeepestFirstFolder)
{
    Library lib;
    // Construction alone fills the tree and the list; nothing is shown or clicked before the
    // checks.
    CBrowserDlg dlg(lib.root());
    QTreeWidget* tree = support::findByControlId<QTreeWidget>(&dlg, 6291);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 2); // animals, plants; not .hidden
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"animals");
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), u"plants");
    EXPECT_EQ(dlg.selectedFolder(), lib.root() + QStringLiteral("/animals/cats"));
    // The order a.gif, b.png differs from the order the files were written in, and .secret.png is
    // absent, so the list holds only names without a leading dot, sorted by name.
    EXPECT_EQ(texts(dlg.list()), (QStringList{QStringLiteral("a.gif"), QStringLiteral("b.png")}));
    // Thumbnails follow from the worker: the red picture's is red.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.pendingThumbnails() == 0; }, 30000));
    // Item 1 is b.png, the solid red picture; (40, 40) is the centre of the 80 × 80 pixmap.
    const QImage thumb = dlg.list()->item(1)->icon().pixmap(80, 80).toImage();
    EXPECT_EQ(QColor(thumb.pixel(40, 40)), QColor(Qt::red));

    // The plants folder holds no pictures, so choosing it empties the list.
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(dlg.list()->count(), 0);
}

TEST(BrowserDlg, OkNeedsAChosenPictureAndGivesItsPath)
{
    Library lib;
    CBrowserDlg dlg(lib.root());
    dlg.show();
    QPushButton* ok = support::findByControlId<QPushButton>(&dlg, 1);
    ASSERT_TRUE(ok);
    // With no picture chosen, OK neither closes nor accepts: the dialog stays visible, result
    // stays 0 and the path stays empty.
    ok->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(dlg.GetPath().isEmpty());

    QListWidget* list = dlg.list();
    // visualItemRect is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list itself.
    const QRect r = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(list->item(1)->isSelected());
    // The preview shows the chosen picture once the worker has decoded it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.viewer()->hasImage(); }, 30000));
    // b.png has a single frame, so the preview shows it without animating.
    EXPECT_FALSE(dlg.viewer()->isAnimating());
    // With a picture chosen, Return now accepts the dialog and GetPath gives the full path of the
    // chosen file.
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetPath(), lib.root() + QStringLiteral("/animals/cats/b.png"));
}

TEST(BrowserDlg, PicturesKeepTheirProportionsInTheThumbnailAndThePreview)
{
    Library lib;   // b.png is 40 x 20
    CBrowserDlg dlg(lib.root());
    dlg.show();
    // The 40 × 20 picture scaled into 80 × 80 becomes 80 × 40, filling rows 20 to 59; (40, 10) and
    // (40, 70) fall above and below that band and stay white, while (2, 40) near the left edge is
    // red.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.pendingThumbnails() == 0; }, 30000));
    // Twice as wide as high: the full width, half the height, centred on white.
    const QImage thumb = dlg.list()->item(1)->icon().pixmap(80, 80).toImage();
    EXPECT_EQ(QColor(thumb.pixel(40, 40)), QColor(Qt::red));
    EXPECT_EQ(QColor(thumb.pixel(2, 40)), QColor(Qt::red));
    EXPECT_EQ(QColor(thumb.pixel(40, 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(thumb.pixel(40, 70)), QColor(Qt::white));

    QListWidget* list = dlg.list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.viewer()->hasImage(); }, 30000));
    // The bounding box of every red pixel in the grabbed viewer is built up one pixel at a time;
    // for a 120 × 60 red area the ratio is 2.0, and the test allows 1.9 to 2.1.
    const QImage shown = dlg.viewer()->grab().toImage();
    QRect red;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (QColor(shown.pixel(x, y)) == QColor(Qt::red))
                red |= QRect(x, y, 1, 1);
    ASSERT_FALSE(red.isEmpty());
    EXPECT_NEAR(double(red.width()) / red.height(), 2.0, 0.1) << red.width() << " x " << red.height();
}

TEST(ImageViewer, PlaysAnAnimationWithItsDelaysAndStopsClean)
{
    Library lib;
    // A one-frame PNG, a three-frame GIF and a folder are decoded directly, without any dialog;
    // the folder must give a null result.
    const editor::ImageFrames single = editor::decodeImageFrames(lib.root() + QStringLiteral("/animals/cats/b.png"));
    const editor::ImageFrames gif = editor::decodeImageFrames(lib.root() + QStringLiteral("/animals/cats/a.gif"));
    ASSERT_EQ(single.frames.size(), 1);
    ASSERT_EQ(gif.frames.size(), 3);
    EXPECT_TRUE(editor::decodeImageFrames(lib.root() + QStringLiteral("/animals")).isNull());

    CImageViewer viewer;
    viewer.resize(60, 60);
    // A single frame is shown at once but starts no timer.
    viewer.StartAnimation(single);
    EXPECT_TRUE(viewer.hasImage());
    EXPECT_FALSE(viewer.isAnimating());

    viewer.StartAnimation(gif);
    EXPECT_TRUE(viewer.isAnimating());
    EXPECT_EQ(viewer.frameCount(), 3);
    // GIF delays count hundredths of a second and are read back in milliseconds: 5 becomes 50 and
    // 7 becomes 70.
    EXPECT_EQ(viewer.frameDelay(0), 50);
    EXPECT_EQ(viewer.frameDelay(1), editor::kShortFrameDelayMs); // a delay of 0 does not spin
    EXPECT_EQ(viewer.frameDelay(2), 70);
    // It runs through every frame and wraps to the first.
    QList<int> seen{viewer.currentFrame()};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (seen.last() != viewer.currentFrame())
                seen << viewer.currentFrame();
            return seen.size() >= 4;
        },
        3000));
    EXPECT_EQ(seen, (QList<int>{0, 1, 2, 0}));

    viewer.StopAnimation();
    EXPECT_FALSE(viewer.isAnimating());
    // Stopping clears the frames as well, so hasImage, frameCount and currentFrame all return to
    // their empty values.
    EXPECT_FALSE(viewer.hasImage());
    EXPECT_EQ(viewer.frameCount(), 0);
    EXPECT_EQ(viewer.currentFrame(), 0);
}

TEST(BrowserDlg, OpensOnFiveHundredPicturesAtOnce)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("library"));
    // Small pictures keep the test short; the benchmark times large ones.
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(Qt::green);
    // The PNG is encoded once into memory; the inner block ends the QBuffer before its bytes are
    // copied into 500 files.
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    for (int i = 0; i < 500; ++i)
        writeFile(dir.filePath(QStringLiteral("library/p%1.png").arg(i, 3, 10, QLatin1Char('0'))), png);
    // The clock starts before the dialog is built, so the first figure covers listing the folder,
    // construction and the first pass of events.
    QElapsedTimer clock;
    clock.start();
    CBrowserDlg dlg(dir.path());
    dlg.show();
    // A single pass of events lets the show take effect before the time is read, without waiting
    // for the worker.
    QCoreApplication::processEvents();
    const qint64 shown = clock.elapsed();
    EXPECT_EQ(dlg.list()->count(), 500);
    // The dialog does not wait for its thumbnails. The time itself is the
    // benchmark's figure.
    EXPECT_GT(dlg.pendingThumbnails(), 0);
    // The clock is not restarted, so the second figure printed is the total time from construction
    // until the last thumbnail arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.pendingThumbnails() == 0; }, 30000));
    std::printf("[ figures ] 500 pictures: dialog shown in %lld ms, all thumbnails in %lld ms\n",
                static_cast<long long>(shown), static_cast<long long>(clock.elapsed()));
}

TEST(BrowserDlg, WhatIsNoFileGetsABlankThumbnailAndNoFrames)
{
    QTemporaryDir dir;
    support::HostilePaths hostile(dir.path(), QStringLiteral("chosen.gif"));
    ASSERT_TRUE(hostile.ready());
    // Every case must end within kRefusalBound for both calls; SCOPED_TRACE labels any failure
    // with the case's description, and hostile.release() is passed to finishesWithin along with
    // the work.
    for (const auto& c : hostile.cases()) {
        SCOPED_TRACE(c.what);
        QImage thumb;
        editor::ImageFrames frames;
        EXPECT_TRUE(support::finishesWithin(
            support::kRefusalBound,
            [&] {
                thumb = editor::makeThumbnail(c.path);
                frames = editor::decodeImageFrames(c.path);
            },
            [&] { hostile.release(); }));
        // A white image of the thumbnail's own size is the reference; both sides are compared in
        // RGB32 so that only the pixels decide, whatever size or format makeThumbnail returns.
        QImage white(thumb.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(thumb.convertToFormat(QImage::Format_RGB32), white);
        EXPECT_TRUE(frames.frames.isEmpty());
    }
}

TEST(BrowserDlg, ClosingWhileThumbnailsLoadIsSafe)
{
    Library lib;
    // Twenty larger 400 × 300 pictures give the worker enough to do that it is still busy when the
    // dialog is deleted.
    for (int i = 0; i < 20; ++i)
        writePicture(lib.root() + QStringLiteral("/animals/cats/n%1.png").arg(i), Qt::yellow, QSize(400, 300));
    auto* dlg = new CBrowserDlg(lib.root());
    // Checked straight after construction with no events processed, so some thumbnails must still
    // be outstanding.
    EXPECT_GT(dlg->pendingThumbnails(), 0);
    delete dlg; // stops the worker after the picture in hand; nothing arrives afterwards
    EXPECT_TRUE(support::waitAtRest());   // what the worker had posted is delivered
}

TEST(BrowserDlg, Screenshots)
{
    Library lib;
    // Each language gets its own pack scope and its own dialog, so the window title and the OK
    // text come from that pack.
    for (const auto& lang : mediatest::languages()) {
        mediatest::PackScope pack(lang);
        CBrowserDlg dlg(lib.root());
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // Selecting a.gif fills the preview; the shot is saved only once thumbnails and preview
        // are both ready.
        dlg.list()->item(0)->setSelected(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.pendingThumbnails() == 0 && dlg.viewer()->hasImage(); }, 30000));
        EXPECT_FALSE(dlg.windowTitle().isEmpty());
        EXPECT_FALSE(support::findByControlId<QPushButton>(&dlg, 1)->text().isEmpty());
        mediatest::saveShot(&dlg, QStringLiteral("picture-library-%1").arg(lang.code));
    }
}
