#pragma once
// Routes the log lines of the Qt-free platform stand-ins (ZebCategoryLog) into Qt's logging: each
// line goes to the Qt logging category of its category's name, at its level, so Qt's category rules
// (QT_LOGGING_RULES) and the installed Qt message handler see it like any qCWarning of that category.
// The Qt adapters of the messages and process layers call this before their first use of the
// Qt-free layers; calling it again does nothing.
void ZebRouteCategoryLogToQt();
