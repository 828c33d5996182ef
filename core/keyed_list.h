// The one general container: a doubly linked list of keyed data blocks that
// the list owns. Lookups walk from the head and take the first match. Keys
// change only through the list's own operations.
#pragma once

#include <cstddef>

struct KeyedListNode {
    KeyedListNode* prev;
    KeyedListNode* next;
    int key;
    void* data;
};

// Data blocks handed to a list must come from allocBlock (or be null).
void* allocBlock(size_t bytes);
void freeBlock(void* block);

class KeyedList {
public:
    KeyedList();
    ~KeyedList();
    KeyedList(const KeyedList&) = delete;
    KeyedList& operator=(const KeyedList&) = delete;

    // For a list embedded in memory that was never constructed as one.
    int initEmpty();
    void clear();
    int count() const { return count_; }
    KeyedListNode* head() const { return head_; }
    KeyedListNode* tail() const { return tail_; }

    KeyedListNode* findNode(int key, KeyedListNode* start = nullptr) const;
    void* find(int key) const;
    void* lookup(int key) const;
    int findInt(int key) const;
    void renumber(int firstKey);
    void remove(int key);
    // Replaces the block pointer without freeing the old one; 1 when the key is missing.
    int setData(int key, void* data);
    int put(int key, void* data);
    int append(void* data);
    // Appends a copy of the first length characters of text ending in a NUL,
    // or of the whole text; returns the copy, which the list owns.
    char* appendText(const char* text, size_t length);
    char* appendText(const char* text);

private:
    void link(int key, void* data);
    void unlink(KeyedListNode* node);

    KeyedListNode* head_;
    KeyedListNode* tail_;
    int count_;
    // The keys are 0, 1, 2... in list order, so append finds no node of its
    // key without walking the list.
    bool counted_;
};
