#pragma once

#include <QStackedWidget>
#include <QTabBar>
#include <QWidget>

namespace app {

// Tabs whose pages cover the whole control, tab row on top included: placed from its corner.
class TabControl : public QWidget
{
    Q_OBJECT

public:
    explicit TabControl(QWidget *parent = nullptr);
    QWidget *addPage(const QString &caption);
    [[nodiscard]] QWidget *page(int index) const { return m_pages->widget(index); }
    [[nodiscard]] int currentIndex() const { return m_bar->currentIndex(); }
    void setCurrentIndex(int index) { m_bar->setCurrentIndex(index); }
    [[nodiscard]] QTabBar *tabBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        placeChildren();
    }
    void paintEvent(QPaintEvent *event) override;

private:
    void placeChildren();

    QTabBar *m_bar;
    QStackedWidget *m_pages;
};

} // namespace app
