#include "app/TabControl.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>

namespace app {

TabControl::TabControl(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
{
    m_bar->setExpanding(true);
    m_bar->setDrawBase(false);
    m_bar->setUsesScrollButtons(false);
    connect(m_bar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    setFocusProxy(m_bar);

    // From anywhere in the window while the control shows; round from the last tab to the first.
    const auto step = [this](const QKeySequence &keys, int by) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, by] {
            const int count = m_bar->count();
            // Adding count keeps the sum from going negative: with 3 tabs, a step of -1 from tab 0
            // gives (0 - 1 + 3) % 3 = 2. The check on count avoids a remainder by zero.
            if (count > 0)
                m_bar->setCurrentIndex((m_bar->currentIndex() + by + count) % count);
        });
    };
    step(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    step(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    step(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
    step(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

QWidget *TabControl::addPage(const QString &caption)
{
    auto *page = new QWidget;
    page->setObjectName(caption);
    // The page goes in before its tab, because the first tab added becomes current and signals at
    // once, when the stack must already have that index.
    m_pages->addWidget(page);
    m_bar->addTab(caption);
    placeChildren();
    return page;
}

void TabControl::placeChildren()
{
    m_pages->setGeometry(rect());
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
    m_bar->raise();
}

void TabControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // The frame starts one pixel above the bar's bottom edge, so the two overlap.
    frame.rect = rect().adjusted(0, m_bar->height() - 1, 0, 0);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

} // namespace app
