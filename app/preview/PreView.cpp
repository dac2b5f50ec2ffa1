#include "app/preview/PreView.h"

#include "app/controls/ControlMessages.h"
#include "app/spine/CallQueue.h"
#include "app/controls/IconButton.h"
#include "app/preview/RandomSource.h"
#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "core/api/ScreenCopy.h"
#include "platform/LangPack.h"
#include "platform/MessageEvent.h"

#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace preview {

int previewDotFor(int w, int h, const QSize& available)
{
    int dot = 3;
    while (dot > 1 && available.isValid() && !available.isEmpty()) {
        const QSize need = editor::displaySize(QSize(std::max(1, w), std::max(1, h)), editor::dotGeometry(dot, dot));
        if (need.width() <= available.width() && need.height() <= available.height())
            break;
        --dot;
    }
    return dot;
}

QString previewTitle(const QString& titleString, const QString& screenName)
{
    const int cut = titleString.indexOf(QLatin1Char('\n'));
    const QString part = cut >= 0 ? titleString.mid(cut + 1) : titleString;
    return part + QLatin1Char('-') + screenName;
}

int sectionsNotPlayed(CCore& core, tagItemData* scene)
{
    tagItemData* global = scene ? CCore::GetGlobalScene(scene) : nullptr;
    // Started from the global scene, the next scene is the first one played.
    if (scene && scene == global)
        scene = scene->NextSibling;
    const auto playable = [&](tagItemData* s) {
        int n = 0;
        for (tagItemData* c = s ? s->FirstChild : nullptr; c; c = c->NextSibling)
            n += CCore::IsSection(c) == 1 && core.GetValidChildNum(c) > 0 ? 1 : 0;
        return n;
    };
    return std::max(0, playable(global) + playable(scene) - CPlayControl::kPlayers);
}

// ---- canvas ----
CPreviewLed::CPreviewLed(CCore& core, PlayHost& host, RandomSource& random, QWidget* parent)
    : editor::CLed(parent), m_core(core), m_control(core, host, random)
{
    controls::setControlId(this, IDC_PREVIEW_CANVAS);
    setObjectName(QString::number(IDC_PREVIEW_CANVAS));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The players write a frame in steps and ask for its render when it is whole.
    setRetainedDisplay(true);
    m_control.SetCanvas(this);
    // Workers only ask; the repaint runs here, and a late ask after this
    // widget is gone is dropped with it.
    auto* repaints = new spine::CallQueue(this);
    setRepaintRequest([this, repaints] { repaints->post([this] { flush(); }); });
    m_hover.setSingleShot(true);
    m_hover.setInterval(20);
    connect(&m_hover, &QTimer::timeout, this, &CPreviewLed::hovered);
}

namespace {
// The last preview canvas's pictures, for the next preview of a screen of
// the same size: a large screen's are tens of megabytes, made and filled
// afresh on every opening otherwise. Interface thread only.
editor::CLed::Pictures& keptPictures()
{
    static editor::CLed::Pictures kept;
    return kept;
}
} // namespace

CPreviewLed::~CPreviewLed()
{
    m_windowGone = true;
    m_control.Stop();
    setRepaintRequest({});
    // The players are gone: nothing draws into them any more.
    std::lock_guard lock(mutex());
    keptPictures() = releasePictures();
}

bool CPreviewLed::StartFrom(tagItemData* node)
{
    if (!node)
        return false;
    tagItemData* scene = CCore::GetCurScene(node);
    if (!scene)
        return false;
    tagItemData* current = CCore::IsGlobalScene(scene) == 1 ? scene->NextSibling : scene;
    m_control.SetScene(scene, current);
    return m_control.Start();
}

void CPreviewLed::SetDot(int dot)
{
    std::lock_guard lock(mutex());
    SetDotSize(dot, dot, true);
}

void CPreviewLed::ResizeContent(int w, int h)
{
    std::lock_guard lock(mutex());
    editor::CLed::Pictures& kept = keptPictures();
    if (contentSize() != QSize(w, h) && kept.content.size() == QSize(w, h) && resizeWith(kept)) {
        update();
        return;
    }
    Resize(w, h, true);
}

void CPreviewLed::ApplyWorkMode(int workMode)
{
    std::lock_guard lock(mutex());
    SetWorkMode(workMode, true);
}

QSize CPreviewLed::DisplaySize()
{
    std::lock_guard lock(mutex());
    return GetDisplaySize();
}

QImage CPreviewLed::DisplayCopy()
{
    std::lock_guard lock(mutex());
    return display().copy();
}

QRect CPreviewLed::renderLeds(const QRect& leds, int ring)
{
    // Render only: the repaint is asked for on the window's own thread.
    UpdateRect(leds, ring, false);
    return displayRectOf(leds, dots()).translated(-scrollOrigin());
}

void CPreviewLed::flush()
{
    const QRegion dirty = takeDirty();
    if (!dirty.isEmpty())
        update(dirty);
}

void CPreviewLed::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(e->rect(), Qt::black);
    std::lock_guard lock(mutex());
    Draw(p, e->rect());
}

void CPreviewLed::mousePressEvent(QMouseEvent* e)
{
    // Dragged by its content.
    if (e->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    QWidget::mousePressEvent(e);
}

void CPreviewLed::mouseMoveEvent(QMouseEvent* e)
{
    if (m_track) {
        m_track = false;
        m_hover.start();
    }
    QWidget::mouseMoveEvent(e);
}

void CPreviewLed::leaveEvent(QEvent* e)
{
    m_track = true;
    m_hover.stop();
    emit left();
    QWidget::leaveEvent(e);
}

// ---- bar ----
CPreViewBar::CPreViewBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    auto make = [&](unsigned id, unsigned icon) {
        auto* b = new controls::CIconButton(this);
        controls::setControlId(b, static_cast<int>(id));
        b->setObjectName(QString::number(id));
        b->AssignIcons(icon);
        b->SetFlat(true);
        b->DrawBorder(false);
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFixedSize(28, 28);
        b->setIconSize(QSize(20, 20));
        connect(b, &QPushButton::clicked, this, [this, id] { emit command(id); });
        layout->addWidget(b);
        return b;
    };
    m_play = make(IDC_PREVIEW_PLAY, IDI_PREVIEW_PLAY);
    m_pause = make(IDC_PREVIEW_PAUSE, IDI_PREVIEW_PAUSE);
    m_close = make(IDC_PREVIEW_CLOSE, IDI_PREVIEW_CLOSE);
    setWindowOpacity(192.0 / 255.0);
    retranslate();
    adjustSize();
    hide();
}

void CPreViewBar::retranslate()
{
    for (auto* b : {m_play, m_pause, m_close}) {
        const unsigned id = static_cast<unsigned>(controls::controlId(b));
        b->SetTooltipText(platform::langDialogText(IDD_PREVIEW_BAR, id));
        b->setAccessibleName(platform::langDialogText(IDD_PREVIEW_BAR, id));
    }
}

controls::CIconButton* CPreViewBar::Button(unsigned id) const
{
    switch (id) {
    case IDC_PREVIEW_PLAY: return m_play;
    case IDC_PREVIEW_PAUSE: return m_pause;
    case IDC_PREVIEW_CLOSE: return m_close;
    default: return nullptr;
    }
}

void CPreViewBar::paintEvent(QPaintEvent*)
{
    // A child widget cannot be a layered window: the bar paints itself
    // translucent over the LEDs.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(255, 255, 255, 192));
    p.setBrush(QColor(48, 48, 48, 192));
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 4, 4);
}

void CPreViewBar::leaveEvent(QEvent* e)
{
    emit left();
    QWidget::leaveEvent(e);
}

// ---- window ----
namespace {
std::unique_ptr<CScreenCopy> copyOfScreen(tagItemData* node)
{
    auto copy = std::make_unique<CScreenCopy>(CCore::GetCurRoot(node));
    return copy->ok() ? std::move(copy) : nullptr;
}

// The scene a preview of the node starts with (never the global scene).
tagItemData* startScene(tagItemData* node)
{
    tagItemData* scene = node ? CCore::GetCurScene(node) : nullptr;
    return scene && CCore::IsGlobalScene(scene) == 1 ? scene->NextSibling : scene;
}

int siblingIndex(const tagItemData* n)
{
    int i = 0;
    for (const tagItemData* p = n ? n->PrevSibling : nullptr; p; p = p->PrevSibling)
        ++i;
    return i;
}

// The picture of the scene the last preview started with, as its player
// painted it: the next preview of the same screen, unchanged, starts from
// it. A large screen's scene picture is past what the editor keeps, and
// would be made afresh for every opening. Interface thread only.
struct KeptScene {
    std::uintptr_t origin = 0;
    std::uint64_t revision = 0;
    int index = -1;
    QString file;   // the scene's picture file as it stood: a file changed on disk is read again
    QImage picture;
};

// The scene's picture file with its size and time, or empty for none.
QString fileStamp(const tagItemData* scene)
{
    const char16_t* path = scene->Scene.PicturePath;
    const char16_t* end = std::find(path, path + std::size(scene->Scene.PicturePath), u'\0');
    if (end == path)
        return {};
    const QFileInfo info(QString::fromUtf16(path, end - path));
    return info.filePath() + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|')
           + QString::number(info.lastModified().toMSecsSinceEpoch());
}
KeptScene& keptScene()
{
    static KeptScene kept;
    return kept;
}
} // namespace

CPreView::CPreView(CCore& core, tagItemData* node, QWidget* parent)
    : CPreView(core, node, threadHost(), RandomSource::shared(), parent)
{
}

CPreView::CPreView(CCore& core, tagItemData* node, PlayHost& host, RandomSource& random, QWidget* parent)
    : QDialog(parent), m_core(core), m_copy(copyOfScreen(node)), m_node(m_copy ? m_copy->NodeFor(node) : nullptr)
{
    setObjectName(QString::number(IDD_PREVIEW));
    setModal(true);
    setSizeGripEnabled(false);
    m_led = new CPreviewLed(core, host, random, this);
    m_bar = new CPreViewBar(this);
    m_bar->raise();
    connect(m_bar, &CPreViewBar::command, this, &CPreView::OnCommand);
    connect(m_led, &CPreviewLed::hovered, this, [this] {
        m_bar->show();
        m_bar->raise();
    });
    connect(m_led, &CPreviewLed::left, this, &CPreView::maybeHideBar);
    connect(m_bar, &CPreViewBar::left, this, &CPreView::maybeHideBar);
    if (tagItemData* scene = startScene(m_node)) {
        const KeptScene& kept = keptScene();
        if (kept.origin == m_copy->origin() && kept.revision == m_copy->revision() && kept.index == siblingIndex(scene)
            && !kept.picture.isNull() && kept.file == fileStamp(scene))
            SetNodePicture(scene, kept.picture);
    }
    init();
}

CPreView::~CPreView()
{
    stopPlaying();
    // Painted by its player, which has stopped.
    if (tagItemData* scene = startScene(m_node); scene && m_started)
        keptScene() = KeptScene{m_copy->origin(), m_copy->revision(), siblingIndex(scene), fileStamp(scene),
                                GetNodePicture(scene)};
    // The players hold nodes of the copy: they go before it does.
    delete m_led;
    m_led = nullptr;
}

void CPreView::init()
{
    tagItemData* screen = m_node ? CCore::GetCurRoot(m_node) : nullptr;
    const QString name = screen ? QString::fromUtf16(screen->Name) : QString();
    setWindowTitle(previewTitle(platform::langString(IDS_PREVIEW_TITLE), name));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    const int w = screen ? std::max(1, static_cast<int>(screen->Global.Width)) : 1;
    const int h = screen ? std::max(1, static_cast<int>(screen->Global.Height)) : 1;
    QSize available;
    if (QScreen* s = QGuiApplication::primaryScreen())
        available = s->availableSize();
    m_led->SetDot(previewDotFor(w, h, available));
    // The LEDs show what the controller shows: the screen's work mode. Set
    // while the picture is still one LED, so that the full size's dots are
    // drawn once.
    if (screen)
        m_led->ApplyWorkMode(screen->Global.Type);
    m_led->ResizeContent(w, h);
    // A small screen still leaves its title room: the name is not cut.
    const int title = fontMetrics().horizontalAdvance(windowTitle()) + 4 * style()->pixelMetric(QStyle::PM_TitleBarHeight);
    resize(m_led->DisplaySize().expandedTo(QSize(title, 1)));
    m_bar->Button(IDC_PREVIEW_PAUSE)->setEnabled(true);
    m_bar->Button(IDC_PREVIEW_PLAY)->setEnabled(false);
    placeChildren();
}

void CPreView::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QWidget* p = parentWidget())
        move(p->window()->geometry().center() - rect().center());
    if (!m_started) {
        m_started = true;
        PlayOrResume();
    }
}

bool CPreView::PlayOrResume()
{
    CPlayControl& control = m_led->Control();
    if (!control.IsActive())
        m_led->StartFrom(m_node);
    else if (control.IsPaused())
        control.Resume();
    return true;
}

void CPreView::OnCommand(unsigned id)
{
    switch (id) {
    case IDC_PREVIEW_PLAY:
        m_bar->Button(IDC_PREVIEW_PAUSE)->setEnabled(true);
        m_bar->Button(IDC_PREVIEW_PLAY)->setEnabled(false);
        PlayOrResume();
        break;
    case IDC_PREVIEW_PAUSE:
        m_bar->Button(IDC_PREVIEW_PAUSE)->setEnabled(false);
        m_bar->Button(IDC_PREVIEW_PLAY)->setEnabled(true);
        m_led->Control().Pause();
        break;
    case IDC_PREVIEW_CLOSE:
        stopPlaying();
        close();
        break;
    default: break;
    }
}

void CPreView::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    placeChildren();
}

void CPreView::placeChildren()
{
    if (!m_led || !m_bar)
        return;
    // A window wider or taller than the LEDs shows them centred on black.
    const QSize d = m_led->DisplaySize();
    QRect r = rect();
    if (width() > d.width())
        r = QRect((width() - d.width()) / 2, r.y(), d.width(), r.height());
    if (height() > d.height())
        r = QRect(r.x(), (height() - d.height()) / 2, r.width(), d.height());
    m_led->setGeometry(r);
    m_led->show();
    const QSize b = m_bar->sizeHint();
    m_bar->setGeometry((width() - b.width()) / 2, 0, b.width(), b.height());
}

void CPreView::maybeHideBar()
{
    const QPoint cursor = QCursor::pos();
    const bool inWindow = rect().contains(mapFromGlobal(cursor));
    const bool onBar = m_bar->isVisible() && QRect(m_bar->mapToGlobal(QPoint(0, 0)), m_bar->size()).contains(cursor);
    if (!inWindow && !onBar)
        m_bar->hide();
}

void CPreView::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();   // no default button
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool CPreView::focusNextPrevChild(bool next)
{
    // The bar's buttons are reachable from the keyboard too: Tab shows it.
    if (!m_bar->isVisible()) {
        m_bar->show();
        m_bar->raise();
    }
    return QDialog::focusNextPrevChild(next);
}

void CPreView::stopPlaying()
{
    if (m_led)
        m_led->Control().Stop();
}

void CPreView::closeEvent(QCloseEvent* e)
{
    stopPlaying();
    QDialog::closeEvent(e);
}

void CPreView::done(int r)
{
    // Every player stops before the window and its canvas go.
    stopPlaying();
    QDialog::done(r);
}

int runPreview(CCore& core, tagItemData* node, QWidget* parent)
{
    if (!node)
        return 0;
    CPreView dialog(core, node, parent);
    return dialog.exec();
}

}
