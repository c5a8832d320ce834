// Reads one piece of a tracking file off the page's thread (trackingChunks.ts).
import { type PieceAnswer, type PiecePlace, readPiece } from './trackingChunks';

export interface PieceRequest {
  id: number;
  piece: Blob;
  place: PiecePlace;
}

export interface PieceReply {
  id: number;
  answer?: PieceAnswer;
  error?: string;
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PieceRequest>) => void) | null;
  postMessage(message: PieceReply, transfer: Transferable[]): void;
};

scope.onmessage = async ({ data: { id, piece, place } }) => {
  try {
    const answer = readPiece(await piece.arrayBuffer(), place);
    const transfer = answer.kind === 'events' ? [answer.events.kinds, answer.events.times, answer.events.xs, answer.events.ys].map((a) => a.buffer) : [];
    scope.postMessage({ id, answer }, transfer);
  } catch (error) {
    scope.postMessage({ id, error: String(error) }, []);
  }
};
