/*
 * Keeps data blocks in a doubly linked list, in insertion order, and frees them with their nodes.
 * Additions go through link at the tail and single removals through unlink, so these two keep the
 * ends, the count and counted_ in step. That flag lets append skip its search for a node with the
 * same key.
 */
#include "core/keyed_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

void* allocBlock(size_t bytes) { return ::operator new(bytes == 0 ? 1 : bytes); }

void freeBlock(void* block) { ::operator delete(block); }

KeyedList::KeyedList() : head_(nullptr), tail_(nullptr), count_(0), counted_(true) {}

KeyedList::~KeyedList() { clear(); }

// Forgets the nodes without freeing them, so a list in use has to go through clear instead.
int KeyedList::initEmpty() {
    head_ = nullptr;
    tail_ = nullptr;
    count_ = 0;
    counted_ = true;
    return 0;
}

void KeyedList::clear() {
    KeyedListNode* node = head_;
    while (node) {
        KeyedListNode* next = node->next;
        if (node->data) freeBlock(node->data);
        delete node;
        node = next;
    }
    initEmpty();
}

// The search includes start itself; to find a further match, pass the next node of the last one,
// but a null there begins again at the head.
KeyedListNode* KeyedList::findNode(int key, KeyedListNode* start) const {
    for (KeyedListNode* node = start ? start : head_; node; node = node->next)
        if (node->key == key) return node;
    return nullptr;
}

void* KeyedList::find(int key) const {
    KeyedListNode* node = findNode(key);
    return node ? node->data : nullptr;
}

void* KeyedList::lookup(int key) const { return find(key); }

int KeyedList::findInt(int key) const {
    const char* text = static_cast<const char*>(find(key));
    return text ? std::atoi(text) : 0;
}

void KeyedList::renumber(int firstKey) {
    int key = firstKey;
    for (KeyedListNode* node = head_; node; node = node->next) node->key = key++;
    // Keys starting at 5 in a list of three become 5, 6, 7, and the next append uses key 3, so it
    // has to search first.
    counted_ = firstKey == 0 || count_ == 0;
}

void KeyedList::unlink(KeyedListNode* node) {
    // Only the last node leaves the keys counted.
    if (node != tail_) counted_ = false;
    if (node->prev) node->prev->next = node->next; else head_ = node->next;
    if (node->next) node->next->prev = node->prev; else tail_ = node->prev;
    --count_;
}

void KeyedList::remove(int key) {
    KeyedListNode* node = findNode(key);
    if (!node) return;
    unlink(node);
    if (node->data) freeBlock(node->data);
    delete node;
}

int KeyedList::setData(int key, void* data) {
    KeyedListNode* node = findNode(key);
    if (!node) return 1;
    node->data = data;
    return 0;
}

void KeyedList::link(int key, void* data) {
    KeyedListNode* node = new KeyedListNode{tail_, nullptr, key, data};
    // Must run before the count grows: with keys 0 and 1 the count is 2, so only key 2 continues
    // the run. An empty list can start a new run whatever the flag was.
    counted_ = (counted_ || count_ == 0) && key == count_;
    if (tail_) tail_->next = node; else head_ = node;
    tail_ = node;
    ++count_;
}

int KeyedList::put(int key, void* data) {
    // Frees the first block under this key, so data must not be that same block. The replacement
    // goes to the tail, not to the old position.
    remove(key);
    link(key, data);
    return 0;
}

int KeyedList::append(void* data) {
    // The key is the count before any removal, so a stale node with that key is
    // replaced; while the keys are counted no node has it.
    int key = count_;
    if (!counted_) remove(key);
    link(key, data);
    return 0;
}

char* KeyedList::appendText(const char* text, size_t length) {
    char* copy = static_cast<char*>(allocBlock(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    append(copy);
    return copy;
}

char* KeyedList::appendText(const char* text) { return appendText(text, std::strlen(text)); }
