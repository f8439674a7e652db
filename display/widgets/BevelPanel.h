// BevelPanel: a plain panel with an outer and an inner one-pixel bevel, each
// raised, lowered or absent, an optional centred caption and its own colour.
//
// The bevels are drawn inside the widget's rectangle, outer first; children
// are placed by their owners in absolute pixels.
#pragma once

// Qt
#include <QColor>
#include <QString>
#include <QWidget>

namespace kadrix {

class BevelPanel : public QWidget {
 public:
  enum class Bevel { None, Raised, Lowered };

  BevelPanel(Bevel outer, Bevel inner, QWidget* parent);

  void setCaption(const QString& caption);
  QString caption() const { return caption_; }
  void setColor(const QColor& color);
  // Width of the bevels together, in pixels.
  int borderWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Bevel outer_;
  Bevel inner_;
  QString caption_;
};

}  // namespace kadrix
