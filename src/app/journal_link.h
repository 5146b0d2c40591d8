#pragma once
// Joins the journal controller to the main controller: the journal hooks of
// the reply dispatch, the journal requests on the main window's descriptors,
// and the main window's panels and lamps.
class MainController;
class JournalController;

void attachJournal(MainController& main, JournalController& journal);
void detachJournal(MainController& main, JournalController& journal);
