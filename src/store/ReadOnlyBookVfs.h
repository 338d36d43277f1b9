#pragma once

// The name of a file system for the database engine that reads a book in write-ahead-log mode
// while creating and changing nothing beside it: a missing log reads as an empty one, and the
// log's index lives in the connection's own memory instead of a shared-memory file. Meant for
// a book opened for reading only whose log or shared-memory file is missing, which means no
// writer has it open; registered on first use.
const char* ReadOnlyBookVfs();
