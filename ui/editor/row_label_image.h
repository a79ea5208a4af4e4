#pragma once
// The picture that holds the editor's row labels. The labels are drawn once into a white
// bitmap of the picture's own size, which the picture keeps and shows across repaints. Being a
// picture, it has no label widgets to carry tooltips: it shows the tooltip of the row under
// the mouse.

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <span>
#include <string_view>

namespace vandro {

class RowLabelImage : public QWidget {
    Q_OBJECT

  public:
    explicit RowLabelImage(QWidget* parent = nullptr);

    /// Draws label r with its top-left corner at (1, r * rowPitch + 2), in "Courier New" 10
    /// (or "Liberation Mono", which has the same metrics). Each label's cell is painted white
    /// first, so drawing the labels again leaves the picture as it was.
    void DrawLabels(std::span<const std::string_view> labels, int rowPitch);

    /// The font the labels are drawn in.
    static QFont LabelFont();

    /// Tooltips by row, row r covering the picture's pixels r * rowPitch to
    /// (r + 1) * rowPitch - 1 from the top.
    void SetRowToolTips(QStringList tips, int rowPitch);
    /// The tooltip of the row under `pixel` (picture pixels), or an empty text.
    QString ToolTipAt(QPoint pixel) const;

    const QImage& Image() const { return image_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;  ///< null until the labels are first drawn
    QStringList rowToolTips_;
    int toolTipPitch_ = 1;
};

}  // namespace vandro
