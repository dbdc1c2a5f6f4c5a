// The dialogs' controls made in one line: a control with its object name
// (tests find controls by it), its text and its place in the parent.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>

template <typename T>
T* MakeControl(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
  auto* widget = new T(text, parent);
  widget->setObjectName(name);
  widget->setGeometry(x, y, w, h);
  return widget;
}

inline QLineEdit* MakeEditControl(QWidget* parent, const char* name, int x, int y, int w, int h = 21) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(x, y, w, h);
  return edit;
}

// A drop-down list (not editable).
inline QComboBox* MakeListControl(QWidget* parent, const char* name, int x, int y, int w, int h = 21) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setGeometry(x, y, w, h);
  box->setEditable(false);
  return box;
}
