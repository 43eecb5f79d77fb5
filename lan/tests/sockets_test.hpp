#pragma once
// The socket headers of the lan tests, whichever the system (sockaddr_in, bind, connect, send, recv).
// What differs beyond the headers is in systeme_test.hpp.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0  // Winsock never raises a signal on a closed peer
#endif
#ifndef SHUT_WR
#define SHUT_WR SD_SEND
#endif
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
