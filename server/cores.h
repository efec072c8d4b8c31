#pragma once
// Work that can wait (keeping the tables behind the post log, copying the -wal file back) runs on a
// core of its own when the process may use two or more, at a lower priority, and the threads that
// answer posts stay off that core: an answer then never waits for a time slice behind a commit or a
// checkpoint. With one core nothing moves. The cores are those the process may use when first asked.
namespace vollary::server::cores {

// The calling thread: the last allowed core, at a lower priority.
void forBackground();
// The calling thread: every allowed core but that one.
void forAnswers();

}  // namespace vollary::server::cores
